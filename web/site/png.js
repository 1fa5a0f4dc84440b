// An 8-bit indexed PNG of a picture, as the native screenshot writes it: the
// pixels are the palette indices and PLTE is the DAC expanded to 8 bits, so
// both read back exactly. Compressed by the browser's CompressionStream.
'use strict';

const kCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function Crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function Chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, Crc32(out.subarray(4, 8 + data.length)));
  return out;
}

async function IndexedPng(pixels, width, height, rgb, entries) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 3, 0, 0, 0], 8);  // 8-bit, indexed, deflate, no filter, no interlace
  const rows = new Uint8Array((width + 1) * height);  // filter byte 0 before each row
  for (let y = 0; y < height; ++y) rows.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
  const deflated = new Uint8Array(
    await new Response(new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
  const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
  return new Blob(
    [signature, Chunk('IHDR', header), Chunk('PLTE', rgb.subarray(0, entries * 3)), Chunk('IDAT', deflated),
     Chunk('IEND', new Uint8Array(0))],
    {type: 'image/png'});
}
