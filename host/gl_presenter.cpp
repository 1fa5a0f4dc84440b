#include "host/gl_presenter.h"

#include <SDL_opengl.h>

#include <array>
#include <map>
#include <vector>

#include "host/png.h"
#include "host/shaders.h"
#include "host/viewport.h"

namespace ironbars::host {

namespace {

constexpr size_t kPaletteEntries = 256;
constexpr GLuint kCornerAttribute = 0;

// The GL entry points the presenter uses, found through SDL at run time so
// that the program links no GL library of its own.
struct Gl {
  decltype(&::glBindTexture) BindTexture = nullptr;
  decltype(&::glBlendFunc) BlendFunc = nullptr;
  decltype(&::glClear) Clear = nullptr;
  decltype(&::glClearColor) ClearColor = nullptr;
  decltype(&::glDeleteTextures) DeleteTextures = nullptr;
  decltype(&::glDisable) Disable = nullptr;
  decltype(&::glDrawArrays) DrawArrays = nullptr;
  decltype(&::glEnable) Enable = nullptr;
  decltype(&::glGenTextures) GenTextures = nullptr;
  decltype(&::glGetError) GetError = nullptr;
  decltype(&::glPixelStorei) PixelStorei = nullptr;
  decltype(&::glTexImage2D) TexImage2D = nullptr;
  decltype(&::glTexParameteri) TexParameteri = nullptr;
  decltype(&::glTexSubImage2D) TexSubImage2D = nullptr;
  decltype(&::glViewport) Viewport = nullptr;
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLUNIFORM1FPROC Uniform1f = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM2FPROC Uniform2f = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;

  // The name of the first entry point that is missing, or "".
  std::string Load() {
    std::string missing;
    // Framebuffer objects are core in OpenGL ES 2.0 and an extension of
    // OpenGL 2.1 (ARB_framebuffer_object, or the older EXT names).
    const auto load = [&missing](auto& entry, const char* name) {
      using Entry = std::remove_reference_t<decltype(entry)>;
      entry = reinterpret_cast<Entry>(SDL_GL_GetProcAddress(name));
      if (entry == nullptr && std::string_view(name).find("Framebuffer") != std::string_view::npos) {
        entry = reinterpret_cast<Entry>(SDL_GL_GetProcAddress((std::string(name) + "EXT").c_str()));
      }
      if (entry == nullptr && missing.empty()) missing = name;
    };
    load(BindTexture, "glBindTexture");
    load(BlendFunc, "glBlendFunc");
    load(Clear, "glClear");
    load(ClearColor, "glClearColor");
    load(DeleteTextures, "glDeleteTextures");
    load(Disable, "glDisable");
    load(DrawArrays, "glDrawArrays");
    load(Enable, "glEnable");
    load(GenTextures, "glGenTextures");
    load(GetError, "glGetError");
    load(PixelStorei, "glPixelStorei");
    load(TexImage2D, "glTexImage2D");
    load(TexParameteri, "glTexParameteri");
    load(TexSubImage2D, "glTexSubImage2D");
    load(Viewport, "glViewport");
    load(ActiveTexture, "glActiveTexture");
    load(AttachShader, "glAttachShader");
    load(BindAttribLocation, "glBindAttribLocation");
    load(BindBuffer, "glBindBuffer");
    load(BindFramebuffer, "glBindFramebuffer");
    load(BufferData, "glBufferData");
    load(CheckFramebufferStatus, "glCheckFramebufferStatus");
    load(CompileShader, "glCompileShader");
    load(CreateProgram, "glCreateProgram");
    load(CreateShader, "glCreateShader");
    load(DeleteBuffers, "glDeleteBuffers");
    load(DeleteFramebuffers, "glDeleteFramebuffers");
    load(DeleteProgram, "glDeleteProgram");
    load(DeleteShader, "glDeleteShader");
    load(EnableVertexAttribArray, "glEnableVertexAttribArray");
    load(FramebufferTexture2D, "glFramebufferTexture2D");
    load(GenBuffers, "glGenBuffers");
    load(GenFramebuffers, "glGenFramebuffers");
    load(GetProgramInfoLog, "glGetProgramInfoLog");
    load(GetProgramiv, "glGetProgramiv");
    load(GetShaderInfoLog, "glGetShaderInfoLog");
    load(GetShaderiv, "glGetShaderiv");
    load(GetUniformLocation, "glGetUniformLocation");
    load(LinkProgram, "glLinkProgram");
    load(ShaderSource, "glShaderSource");
    load(Uniform1f, "glUniform1f");
    load(Uniform1i, "glUniform1i");
    load(Uniform2f, "glUniform2f");
    load(UseProgram, "glUseProgram");
    load(VertexAttribPointer, "glVertexAttribPointer");
    return missing;
  }
};

// One context kind to try: OpenGL 2.1 first, then OpenGL ES 2.0.
struct ContextKind {
  bool es;
  int major;
  int minor;
  const char* name;
};
constexpr std::array<ContextKind, 2> kContextKinds{{{false, 2, 1, "OpenGL 2.1"}, {true, 2, 0, "OpenGL ES 2.0"}}};

class GlPresenter final : public Presenter {
 public:
  GlPresenter(SDL_Window* window, const PresentSettings& settings) : window_(window), settings_(settings) {}
  ~GlPresenter() override {
    if (context_ == nullptr) return;
    SDL_GL_MakeCurrent(window_, context_);
    if (gl_.DeleteTextures != nullptr) gl_.DeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (gl_.DeleteFramebuffers != nullptr) {
      gl_.DeleteFramebuffers(static_cast<GLsizei>(framebuffers_.size()), framebuffers_.data());
    }
    if (gl_.DeleteBuffers != nullptr) gl_.DeleteBuffers(1, &corners_);
    if (gl_.DeleteProgram != nullptr) {
      for (const Program* program : {&palettePass_, &rowsPass_, &copyPass_, &overlayPass_}) {
        gl_.DeleteProgram(program->id);
      }
      for (const auto& [variant, program] : windowPasses_) gl_.DeleteProgram(program.id);
    }
    SDL_GL_DeleteContext(context_);
  }
  GlPresenter(const GlPresenter&) = delete;
  GlPresenter& operator=(const GlPresenter&) = delete;

  [[nodiscard]] std::string Init() {
    std::string why;
    for (const ContextKind& kind : kContextKinds) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
      context_ = SDL_GL_CreateContext(window_);
      if (context_ != nullptr) {
        kind_ = kind;
        break;
      }
      if (why.empty()) why = SDL_GetError();
    }
    if (context_ == nullptr) return "no OpenGL context: " + why;
    if (const std::string missing = gl_.Load(); !missing.empty()) return "OpenGL lacks " + missing;
    // At the display's refresh where the driver can; where it cannot, the
    // pictures' own 70 Hz paces the drawing.
    SDL_GL_SetSwapInterval(1);
    if (std::string error = MakePrograms(); !error.empty()) return error;
    MakeTextures();
    gl_.GenFramebuffers(static_cast<GLsizei>(framebuffers_.size()), framebuffers_.data());
    colours_.framebuffer = framebuffers_[0];
    rows_.framebuffer = framebuffers_[1];
    MakeCorners();
    if (const GLenum error = gl_.GetError(); error != GL_NO_ERROR) {
      return "OpenGL error " + std::to_string(error) + " while setting up";
    }
    return "";
  }

  std::string Name() const override { return kind_.name; }

  // The indices and the palette go up; the passes that need them run when
  // the window is next drawn.
  void Upload(const IndexedPicture& picture) override {
    const bool resized = sourceSize_ != Size{picture.width, picture.height};
    sourceSize_ = {picture.width, picture.height};
    gl_.ActiveTexture(GL_TEXTURE0 + kIndexUnit);
    if (resized) {
      gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, picture.width, picture.height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     picture.indices.data());
    } else {
      gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        picture.indices.data());
    }
    std::array<uint8_t, kPaletteEntries * 4> colours{};
    for (size_t i = 0; i < kPaletteEntries; ++i) {
      for (size_t c = 0; c < 3; ++c) colours[i * 4 + c] = ExpandDacComponent((*picture.dac)[i * 3 + c]);
      colours[i * 4 + 3] = 0xFF;
    }
    gl_.ActiveTexture(GL_TEXTURE0 + kPaletteUnit);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(kPaletteEntries), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      colours.data());
    colours_.fresh = false;
    rows_.fresh = false;
  }

  void SetOverlay(const OverlayImage& overlay) override {
    overlaySize_ = {overlay.width, overlay.height};
    if (overlay.width == 0) return;
    gl_.ActiveTexture(GL_TEXTURE0 + kOverlayUnit);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, overlay.width, overlay.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   overlay.rgba.data());
  }

  void Draw() override {
    Size output{};
    SDL_GL_GetDrawableSize(window_, &output.w, &output.h);
    const Rect fit = FitPicture(output, settings_.aspect);
    const bool picture = sourceSize_.w > 0 && fit.w > 0;
    // Only the bars beside the picture need black; where the picture fills
    // the window, clearing would be one more pass over every pixel.
    if (!picture || fit != Rect{0, 0, output.w, output.h}) {
      gl_.Viewport(0, 0, output.w, output.h);
      gl_.ClearColor(0, 0, 0, 1);
      gl_.Clear(GL_COLOR_BUFFER_BIT);
    }
    if (picture) DrawPicture(output, fit);
    if (overlaySize_.w > 0) {
      SetViewport(output, OverlayPlace(fit, overlaySize_));
      gl_.UseProgram(overlayPass_.id);
      gl_.Enable(GL_BLEND);
      gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      DrawQuad(overlayPass_, overlaySize_);
      gl_.Disable(GL_BLEND);
    }
    SDL_GL_SwapWindow(window_);
  }

 private:
  // Texture units, one texture each for the whole run.
  static constexpr GLuint kIndexUnit = 0;
  static constexpr GLuint kPaletteUnit = 1;
  static constexpr GLuint kColourUnit = 2;  // the palette pass's colours
  static constexpr GLuint kRowsUnit = 3;    // the rows pass's picture
  static constexpr GLuint kOverlayUnit = 4;
  static constexpr size_t kTextureCount = 5;

  struct Program {
    GLuint id = 0;
    GLint sourceSize = -1;
    GLint outputSize = -1;
    GLint prescale = -1;
    GLint blendStart = -1;
    GLint texelSize = -1;
    GLint halfTexel = -1;
    GLint rowDirection = -1;
  };

  // A texture that a pass draws into, with its framebuffer.
  struct Target {
    GLuint unit = 0;
    GLuint framebuffer = 0;
    Size size{};
    bool complete = false;
    bool fresh = false;  // drawn from the picture uploaded last, at `size`
  };

  // The picture at its place in the window.
  //
  // Sharp scaling where the width is a whole multiple of the source's (a
  // window of scale N: 320N across) takes two steps that a software
  // renderer such as Mesa's llvmpipe draws cheaply, each on a path it has
  // for them: the rows pass scales the picture sharp down the rows from the
  // indices (the source's 320 columns by the window's rows, a quarter of
  // the window's pixels), and the window pass magnifies that across by a
  // plain nearest copy. Every other case draws the window in one pass from
  // the palette pass's colours. On a GPU either way costs next to nothing.
  void DrawPicture(Size output, const Rect& fit) {
    const Size place{fit.w, fit.h};
    const Size prescale = SharpPrescale(place, sourceSize_);
    const bool wholeX = place.w == prescale.w * sourceSize_.w;
    if (settings_.scaling == Scaling::kSharp && wholeX) {
      const bool wholeY = place.h == prescale.h * sourceSize_.h;
      if (!Render(rows_, {sourceSize_.w, wholeY ? sourceSize_.h : place.h}, rowsPass_)) return;
      SetViewport(output, fit);
      DrawQuad(copyPass_, place);
      return;
    }
    if (!Render(colours_, sourceSize_, palettePass_)) return;
    const Program* program = settings_.scaling == Scaling::kNearest ? &copyPass_ : WindowPass(place);
    if (program == nullptr) return;
    SetViewport(output, fit);
    DrawQuad(*program, place);
  }

  // Draws `pass` into `target` at `size`, unless it holds that already.
  [[nodiscard]] bool Render(Target& target, Size size, const Program& pass) {
    if (target.fresh && target.size == size) return target.complete;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (target.size != size) {
      gl_.ActiveTexture(GL_TEXTURE0 + target.unit);
      gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.w, size.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[target.unit], 0);
      target.complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      target.size = size;
    }
    if (target.complete) {
      gl_.Viewport(0, 0, size.w, size.h);
      DrawQuad(pass, size, true);
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    target.fresh = true;
    return target.complete;
  }

  // The one-pass program for sharp or CRT scaling to `place`'s size: along
  // an axis whose size is a whole multiple of the source the shader spares
  // the blend (SHARP_WHOLE_X, SHARP_WHOLE_Y). Made when first needed; null
  // if it does not compile (the most general one did at start-up).
  const Program* WindowPass(Size place) {
    const Size prescale = SharpPrescale(place, sourceSize_);
    const WindowVariant variant{place.w == prescale.w * sourceSize_.w, place.h == prescale.h * sourceSize_.h};
    auto found = windowPasses_.find(variant);
    if (found == windowPasses_.end()) {
      Program program;
      if (!Link(shaders::kPictureVert, shaders::kPictureFrag, ShaderPreamble(kind_.es, settings_.scaling, variant),
                {{"uColours", kColourUnit}}, program)
               .empty()) {
        return nullptr;
      }
      found = windowPasses_.emplace(variant, program).first;
    }
    return &found->second;
  }

  // The quad over the viewport, which is `place`'s size; `intoTexture`:
  // a pass into a target's texture rather than the window.
  void DrawQuad(const Program& program, Size place, bool intoTexture = false) {
    gl_.UseProgram(program.id);
    const auto w = static_cast<GLfloat>(sourceSize_.w);
    const auto h = static_cast<GLfloat>(sourceSize_.h);
    gl_.Uniform2f(program.sourceSize, w, h);
    gl_.Uniform2f(program.outputSize, static_cast<GLfloat>(place.w), static_cast<GLfloat>(place.h));
    const Size prescale = SharpPrescale(place, sourceSize_);
    const auto kx = static_cast<GLfloat>(prescale.w);
    const auto ky = static_cast<GLfloat>(prescale.h);
    gl_.Uniform2f(program.prescale, kx, ky);
    gl_.Uniform2f(program.blendStart, 0.5f - 0.5f * kx, 0.5f - 0.5f * ky);
    gl_.Uniform2f(program.texelSize, 1.0f / w, 1.0f / h);
    gl_.Uniform2f(program.halfTexel, 0.5f / w, 0.5f / h);
    gl_.Uniform1f(program.rowDirection, intoTexture ? -1.0f : 1.0f);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  // GL's viewport counts rows from the bottom.
  void SetViewport(Size output, const Rect& rect) { gl_.Viewport(rect.x, output.h - rect.y - rect.h, rect.w, rect.h); }

  [[nodiscard]] std::string Compile(GLenum stage, std::string_view source, const std::string& preamble,
                                    GLuint& shader) {
    const std::string text = preamble + std::string(source);
    const GLchar* pointer = text.c_str();
    shader = gl_.CreateShader(stage);
    gl_.ShaderSource(shader, 1, &pointer, nullptr);
    gl_.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return "";
    std::array<GLchar, 1024> log{};
    gl_.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return std::string("a shader does not compile: ") + log.data();
  }

  // The program of two shaders, with its samplers on their texture units.
  [[nodiscard]] std::string Link(std::string_view vertex, std::string_view fragment, const std::string& preamble,
                                 std::initializer_list<std::pair<const char*, GLuint>> samplers, Program& program) {
    GLuint shaders[2] = {0, 0};
    std::string error = Compile(GL_VERTEX_SHADER, vertex, preamble, shaders[0]);
    if (error.empty()) error = Compile(GL_FRAGMENT_SHADER, fragment, preamble, shaders[1]);
    if (error.empty()) {
      program.id = gl_.CreateProgram();
      gl_.AttachShader(program.id, shaders[0]);
      gl_.AttachShader(program.id, shaders[1]);
      gl_.BindAttribLocation(program.id, kCornerAttribute, "aCorner");
      gl_.LinkProgram(program.id);
      GLint ok = GL_FALSE;
      gl_.GetProgramiv(program.id, GL_LINK_STATUS, &ok);
      if (ok != GL_TRUE) {
        std::array<GLchar, 1024> log{};
        gl_.GetProgramInfoLog(program.id, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("the shaders do not link: ") + log.data();
      }
    }
    for (GLuint shader : shaders) {
      if (shader != 0) gl_.DeleteShader(shader);
    }
    if (!error.empty()) return error;
    gl_.UseProgram(program.id);
    for (const auto& [name, unit] : samplers) {
      gl_.Uniform1i(gl_.GetUniformLocation(program.id, name), static_cast<GLint>(unit));
    }
    program.sourceSize = gl_.GetUniformLocation(program.id, "uSourceSize");
    program.outputSize = gl_.GetUniformLocation(program.id, "uOutputSize");
    program.prescale = gl_.GetUniformLocation(program.id, "uPrescale");
    program.blendStart = gl_.GetUniformLocation(program.id, "uBlendStart");
    program.texelSize = gl_.GetUniformLocation(program.id, "uTexelSize");
    program.halfTexel = gl_.GetUniformLocation(program.id, "uHalfTexel");
    program.rowDirection = gl_.GetUniformLocation(program.id, "uRowDirection");
    return "";
  }

  [[nodiscard]] std::string MakePrograms() {
    const Scaling scaling = settings_.scaling;
    const std::string nearest = ShaderPreamble(kind_.es, Scaling::kNearest, {});
    std::string error = Link(shaders::kPaletteVert, shaders::kPaletteFrag, nearest,
                             {{"uIndices", kIndexUnit}, {"uPalette", kPaletteUnit}}, palettePass_);
    // The copy: the palette pass's colours for nearest scaling, the rows
    // pass's picture for sharp.
    if (error.empty()) {
      error = Link(shaders::kPictureVert, shaders::kPictureFrag, nearest,
                   {{"uColours", scaling == Scaling::kSharp ? kRowsUnit : kColourUnit}}, copyPass_);
    }
    if (error.empty() && scaling == Scaling::kSharp) {
      error = Link(shaders::kPictureVert, shaders::kSharpRowsFrag, ShaderPreamble(kind_.es, Scaling::kSharp, {}),
                   {{"uIndices", kIndexUnit}, {"uPalette", kPaletteUnit}}, rowsPass_);
    }
    // The one-pass window program at its most general, to know at once that
    // it compiles.
    if (error.empty() && scaling != Scaling::kNearest) error = WindowPass({1, 1}) == nullptr ? "no window pass" : "";
    if (error.empty()) {
      error = Link(shaders::kOverlayVert, shaders::kOverlayFrag, nearest, {{"uOverlay", kOverlayUnit}}, overlayPass_);
    }
    return error;
  }

  void MakeTextures() {
    gl_.GenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    // Rows of any width: the text screen's 720 and the overlay's.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLuint unit = 0; unit < kTextureCount; ++unit) {
      gl_.ActiveTexture(GL_TEXTURE0 + unit);
      gl_.BindTexture(GL_TEXTURE_2D, textures_[unit]);
      // Indices and palette entries are looked up, never blended; the
      // colours blend for the one-pass sharp and CRT scaling. Edges are
      // clamped, as textures of any size need in OpenGL ES 2.0.
      const GLint filter = unit == kColourUnit && settings_.scaling != Scaling::kNearest ? GL_LINEAR : GL_NEAREST;
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl_.ActiveTexture(GL_TEXTURE0 + kPaletteUnit);
    const std::vector<uint8_t> black(kPaletteEntries * 4, 0);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(kPaletteEntries), 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   black.data());
  }

  void MakeCorners() {
    static constexpr std::array<GLfloat, 8> kCorners{0, 0, 1, 0, 0, 1, 1, 1};  // a strip: TL, TR, BL, BR
    gl_.GenBuffers(1, &corners_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, corners_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners.data(), GL_STATIC_DRAW);
    gl_.EnableVertexAttribArray(kCornerAttribute);
    gl_.VertexAttribPointer(kCornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  }

  SDL_Window* window_;
  PresentSettings settings_;
  SDL_GLContext context_ = nullptr;
  ContextKind kind_{};
  Gl gl_;
  Program palettePass_;  // indices to colours at the picture's own size
  Program rowsPass_;     // sharp scaling down the rows, from the indices (shaders/sharp_rows.frag)
  Program copyPass_;     // a texture as it stands: nearest scaling
  Program overlayPass_;
  std::map<WindowVariant, Program> windowPasses_;  // sharp or CRT in one pass
  std::array<GLuint, kTextureCount> textures_{};   // by unit
  std::array<GLuint, 2> framebuffers_{};
  Target colours_{kColourUnit};
  Target rows_{kRowsUnit};
  GLuint corners_ = 0;  // the quad
  Size sourceSize_{};
  Size overlaySize_{};
};

}  // namespace

std::string ShaderPreamble(bool es, Scaling scaling, WindowVariant variant) {
  std::string text = es ? "#version 100\n" : "#version 120\n#define lowp\n#define mediump\n#define highp\n";
  switch (scaling) {
    case Scaling::kNearest:
      text += "#define SCALING_NEAREST 1\n";
      break;
    case Scaling::kSharp:
      text += "#define SCALING_SHARP 1\n";
      break;
    case Scaling::kCrt:
      text += "#define SCALING_CRT 1\n";
      break;
  }
  if (variant.wholeX) text += "#define SHARP_WHOLE_X 1\n";
  if (variant.wholeY) text += "#define SHARP_WHOLE_Y 1\n";
  return text;
}

std::unique_ptr<Presenter> MakeGlPresenter(SDL_Window* window, const PresentSettings& settings, std::string& error) {
  return Started(std::make_unique<GlPresenter>(window, settings), error);
}

}  // namespace ironbars::host
