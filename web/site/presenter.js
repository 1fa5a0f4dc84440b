// The picture on the canvas: WebGL with the shared shaders (the indices and
// the palette uploaded, the lookup and the scaling on the GPU), or a 2D
// canvas where WebGL cannot be had. Both show the picture at 4:3 in the
// middle of the canvas, black around it.
'use strict';

const kScalings = {nearest: 0, sharp: 1, crt: 2};

// The 4:3 rectangle inside a canvas of w x h device pixels, in whole pixels.
function FitFourThree(w, h) {
  const width = Math.min(w, Math.floor((h * 4) / 3));
  const height = Math.min(h, Math.floor((width * 3) / 4));
  return {x: Math.floor((w - width) / 2), y: Math.floor((h - height) / 2), width, height};
}

// The DAC's 6-bit values as 8-bit ones: v << 2 | v >> 4.
function ExpandDac(dac, entries) {
  const rgb = new Uint8Array(256 * 3);
  for (let i = 0; i < entries * 3; ++i) rgb[i] = (dac[i] << 2) | (dac[i] >> 4);
  return rgb;
}

class GlPresenter {
  constructor(canvas, gl) {
    this.canvas = canvas;
    this.gl = gl;
    this.kind = 'webgl';
    const compile = (type, source) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    };
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, IronbarsShaders.vertex));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, IronbarsShaders.fragment));
    gl.bindAttribLocation(program, 0, 'a_position');
    gl.bindAttribLocation(program, 1, 'a_texCoord');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    this.program = program;
    this.uniforms = {};
    for (const name of ['u_indices', 'u_palette', 'u_sourceSize', 'u_outputSize', 'u_scaling']) {
      this.uniforms[name] = gl.getUniformLocation(program, name);
    }
    const quad = new Float32Array([-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0]);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, quad, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
    const texture = () => {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    this.indices = texture();
    this.palette = texture();
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    this.width = 0;
    this.height = 0;
  }

  Upload(pixels, width, height, rgb) {
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.indices);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, pixels);
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, this.palette);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, rgb);
    this.width = width;
    this.height = height;
  }

  Draw(scaling) {
    const gl = this.gl;
    const r = FitFourThree(this.canvas.width, this.canvas.height);
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (this.width === 0) return;
    gl.viewport(r.x, r.y, r.width, r.height);
    gl.useProgram(this.program);
    gl.uniform1i(this.uniforms.u_indices, 0);
    gl.uniform1i(this.uniforms.u_palette, 1);
    gl.uniform2f(this.uniforms.u_sourceSize, this.width, this.height);
    gl.uniform2f(this.uniforms.u_outputSize, r.width, r.height);
    gl.uniform1i(this.uniforms.u_scaling, kScalings[scaling] ?? 1);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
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
