// The picture on the canvas: WebGL with the native window's shaders
// (shaders/, embedded as IronbarsShaders), or a 2D canvas where WebGL cannot
// be had. Both show the picture at 4:3 in the middle of the canvas, black
// around it.
'use strict';

const kScalings = ['nearest', 'sharp', 'crt'];

// The 4:3 rectangle inside a canvas of w x h device pixels, in whole pixels.
function FitFourThree(w, h) {
  const width = Math.min(w, Math.floor((h * 4) / 3));
  const height = Math.min(h, Math.floor((width * 3) / 4));
  return {x: Math.floor((w - width) / 2), y: Math.floor((h - height) / 2), width, height};
}

// The DAC's 6-bit values as 8-bit ones, v << 2 | v >> 4, into `rgb` (256
// entries; those past `entries` are left as they are).
function ExpandDac(dac, entries, rgb = new Uint8Array(256 * 3)) {
  for (let i = 0; i < entries * 3; ++i) rgb[i] = (dac[i] << 2) | (dac[i] >> 4);
  return rgb;
}

// What the window puts in front of each shader file on OpenGL ES 2.0, the
// language of WebGL 1: the version line, the scaling, the whole axes.
function ShaderPreamble(scaling, wholeX, wholeY) {
  let text = '#version 100\n#define SCALING_' + scaling.toUpperCase() + ' 1\n';
  if (wholeX) text += '#define SHARP_WHOLE_X 1\n';
  if (wholeY) text += '#define SHARP_WHOLE_Y 1\n';
  return text;
}

// Two passes, as in the window: the palette pass turns the indices into
// colours at the picture's own size (a texture), once for each new
// picture; the window pass scales those to the 4:3 place, nearest, sharp
// or with the CRT look.
class GlPresenter {
  constructor(canvas, gl) {
    this.canvas = canvas;
    this.gl = gl;
    this.kind = 'webgl';
    this.palettePass = this.Link('palette.vert', 'palette.frag', ShaderPreamble('nearest', false, false));
    this.windowPasses = new Map();  // by scaling and whole axes
    // The most general window pass of each scaling, to know at once that
    // they compile.
    for (const scaling of kScalings) this.WindowPass(scaling, false, false);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);  // TL, TR, BL, BR
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);  // the text screen's 720-wide rows
    const texture = (unit) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    // Units: 0 the indices, 1 the palette, 2 the palette pass's colours.
    this.indices = texture(0);
    this.palette = texture(1);
    this.colours = texture(2);
    this.framebuffer = gl.createFramebuffer();
    this.coloursSize = [0, 0];
    this.coloursFresh = false;
    this.width = 0;
    this.height = 0;
  }

  Link(vertex, fragment, preamble) {
    const gl = this.gl;
    const compile = (type, name) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, preamble + IronbarsShaders[name]);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(`${name}: ${gl.getShaderInfoLog(shader)}`);
      return shader;
    };
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, vertex));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragment));
    gl.bindAttribLocation(program, 0, 'aCorner');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    const uniform = (name) => gl.getUniformLocation(program, name);
    gl.uniform1i(uniform('uIndices'), 0);
    gl.uniform1i(uniform('uPalette'), 1);
    gl.uniform1i(uniform('uColours'), 2);
    const names = ['uSourceSize', 'uOutputSize', 'uPrescale', 'uBlendStart', 'uTexelSize', 'uHalfTexel',
                   'uRowDirection'];
    return {program, uniforms: Object.fromEntries(names.map((n) => [n, uniform(n)]))};
  }

  // The window pass for `scaling` to a place whose axes are (or are not)
  // whole multiples of the picture: sharp is nearest along those.
  WindowPass(scaling, wholeX, wholeY) {
    if (scaling === 'nearest') wholeX = wholeY = false;
    const key = `${scaling} ${wholeX} ${wholeY}`;
    if (!this.windowPasses.has(key)) {
      this.windowPasses.set(key, this.Link('picture.vert', 'picture.frag', ShaderPreamble(scaling, wholeX, wholeY)));
    }
    return this.windowPasses.get(key);
  }

  // The textures are made anew only when the picture's size changes.
  Upload(pixels, width, height, rgb) {
    const gl = this.gl;
    const resized = width !== this.width || height !== this.height;
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.indices);
    if (resized) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, pixels);
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.LUMINANCE, gl.UNSIGNED_BYTE, pixels);
    }
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, this.palette);
    if (resized) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, rgb);
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE, rgb);
    }
    this.width = width;
    this.height = height;
    this.coloursFresh = false;
  }

  // The quad over the viewport, a place of w x h pixels.
  DrawQuad(pass, w, h, intoTexture) {
    const gl = this.gl;
    const u = pass.uniforms;
    gl.useProgram(pass.program);
    const kx = Math.max(1, Math.ceil(w / this.width));
    const ky = Math.max(1, Math.ceil(h / this.height));
    gl.uniform2f(u.uSourceSize, this.width, this.height);
    gl.uniform2f(u.uOutputSize, w, h);
    gl.uniform2f(u.uPrescale, kx, ky);
    gl.uniform2f(u.uBlendStart, 0.5 - 0.5 * kx, 0.5 - 0.5 * ky);
    gl.uniform2f(u.uTexelSize, 1 / this.width, 1 / this.height);
    gl.uniform2f(u.uHalfTexel, 0.5 / this.width, 0.5 / this.height);
    gl.uniform1f(u.uRowDirection, intoTexture ? -1 : 1);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  // The palette pass into the colour texture, unless it holds this picture.
  PaintColours() {
    const gl = this.gl;
    if (this.coloursFresh) return;
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    if (this.coloursSize[0] !== this.width || this.coloursSize[1] !== this.height) {
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, this.colours);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, this.width, this.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, this.colours, 0);
      this.coloursSize = [this.width, this.height];
    }
    gl.viewport(0, 0, this.width, this.height);
    this.DrawQuad(this.palettePass, this.width, this.height, true);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    this.coloursFresh = true;
  }

  Draw(scaling) {
    const gl = this.gl;
    if (!kScalings.includes(scaling)) scaling = 'sharp';
    const r = FitFourThree(this.canvas.width, this.canvas.height);
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (this.width === 0 || r.width === 0) return;
    this.PaintColours();
    // The colours blend for sharp and CRT scaling, never for nearest.
    const filter = scaling === 'nearest' ? gl.NEAREST : gl.LINEAR;
    gl.activeTexture(gl.TEXTURE2);
    gl.bindTexture(gl.TEXTURE_2D, this.colours);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    const wholeX = r.width % this.width === 0;
    const wholeY = r.height % this.height === 0;
    // GL's viewport counts rows from the bottom.
    gl.viewport(r.x, this.canvas.height - r.y - r.height, r.width, r.height);
    this.DrawQuad(this.WindowPass(scaling, wholeX, wholeY), r.width, r.height, false);
  }
}

// Without WebGL: the palette applied on the CPU, scaled by the 2D canvas
// with smoothing off (nearest; the CRT look needs the shader).
class CanvasPresenter {
  constructor(canvas) {
    this.canvas = canvas;
    this.kind = '2d';
    this.context = canvas.getContext('2d');
    this.source = document.createElement('canvas');
    this.image = null;
  }

  Upload(pixels, width, height, rgb) {
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.source.width = width;
      this.source.height = height;
      this.image = this.source.getContext('2d').createImageData(width, height);
    }
    const out = this.image.data;
    for (let i = 0, o = 0; i < width * height; ++i, o += 4) {
      const c = pixels[i] * 3;
      out[o] = rgb[c];
      out[o + 1] = rgb[c + 1];
      out[o + 2] = rgb[c + 2];
      out[o + 3] = 255;
    }
    this.source.getContext('2d').putImageData(this.image, 0, 0);
  }

  Draw() {
    const c = this.context;
    c.fillStyle = '#000';
    c.fillRect(0, 0, this.canvas.width, this.canvas.height);
    if (!this.image) return;
    const r = FitFourThree(this.canvas.width, this.canvas.height);
    c.imageSmoothingEnabled = false;
    c.drawImage(this.source, r.x, r.y, r.width, r.height);
  }
}

function CreatePresenter(canvas, wanted) {
  if (wanted !== '2d') {
    const gl = canvas.getContext('webgl', {alpha: false, antialias: false, preserveDrawingBuffer: true});
    if (gl) {
      try {
        return new GlPresenter(canvas, gl);
      } catch (e) {
        console.warn('ironbars: WebGL presenter failed, using the 2D canvas:', e);
      }
    }
  }
  return new CanvasPresenter(canvas);
}
