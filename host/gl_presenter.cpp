#include "host/gl_presenter.h"

#include <SDL_opengl.h>

#include <array>
#include <vector>

#include "host/png.h"
#include "host/shaders.h"
#include "host/viewport.h"

namespace ironbars::host {

namespace {

constexpr int kPaletteEntries = 256;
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
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM2FPROC Uniform2f = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;

  // The name of the first entry point that is missing, or "".
  std::string Load() {
    std::string missing;
    const auto load = [&missing](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_GL_GetProcAddress(name));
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
    load(BufferData, "glBufferData");
    load(CompileShader, "glCompileShader");
    load(CreateProgram, "glCreateProgram");
    load(CreateShader, "glCreateShader");
    load(DeleteBuffers, "glDeleteBuffers");
    load(DeleteProgram, "glDeleteProgram");
    load(DeleteShader, "glDeleteShader");
    load(EnableVertexAttribArray, "glEnableVertexAttribArray");
    load(GenBuffers, "glGenBuffers");
    load(GetProgramInfoLog, "glGetProgramInfoLog");
    load(GetProgramiv, "glGetProgramiv");
    load(GetShaderInfoLog, "glGetShaderInfoLog");
    load(GetShaderiv, "glGetShaderiv");
    load(GetUniformLocation, "glGetUniformLocation");
    load(LinkProgram, "glLinkProgram");
    load(ShaderSource, "glShaderSource");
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
    if (gl_.DeleteTextures != nullptr) {
      const std::array<GLuint, 3> textures{indices_, palette_, overlay_};
      gl_.DeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
    if (gl_.DeleteBuffers != nullptr) gl_.DeleteBuffers(1, &corners_);
    if (gl_.DeleteProgram != nullptr) {
      gl_.DeleteProgram(picture_.id);
      gl_.DeleteProgram(overlayProgram_.id);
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
    MakeCorners();
    if (const GLenum error = gl_.GetError(); error != GL_NO_ERROR) {
      return "OpenGL error " + std::to_string(error) + " while setting up";
    }
    return "";
  }

  std::string Name() const override { return kind_.name; }

  void Upload(const IndexedPicture& picture) override {
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, indices_);
    if (sourceSize_ != Size{picture.width, picture.height}) {
      sourceSize_ = {picture.width, picture.height};
      gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, picture.width, picture.height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     picture.indices.data());
    } else {
      gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        picture.indices.data());
    }
    std::array<uint8_t, kPaletteEntries * 3> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = ExpandDacComponent((*picture.dac)[i]);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, palette_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPaletteEntries, 1, GL_RGB, GL_UNSIGNED_BYTE, colours.data());
  }

  void SetOverlay(const OverlayImage& overlay) override {
    overlaySize_ = {overlay.width, overlay.height};
    if (overlay.width == 0) return;
    gl_.ActiveTexture(GL_TEXTURE2);
    gl_.BindTexture(GL_TEXTURE_2D, overlay_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, overlay.width, overlay.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   overlay.rgba.data());
  }

  void Draw() override {
    Size output{};
    SDL_GL_GetDrawableSize(window_, &output.w, &output.h);
    gl_.Viewport(0, 0, output.w, output.h);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    const Rect fit = FitPicture(output, settings_.aspect);
    if (sourceSize_.w > 0 && fit.w > 0) {
      SetViewport(output, fit);
      gl_.UseProgram(picture_.id);
      gl_.Uniform2f(picture_.sourceSize, static_cast<GLfloat>(sourceSize_.w), static_cast<GLfloat>(sourceSize_.h));
      gl_.Uniform2f(picture_.outputSize, static_cast<GLfloat>(fit.w), static_cast<GLfloat>(fit.h));
      const Size prescale = SharpPrescale({fit.w, fit.h}, sourceSize_);
      gl_.Uniform2f(picture_.prescale, static_cast<GLfloat>(prescale.w), static_cast<GLfloat>(prescale.h));
      gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    if (overlaySize_.w > 0) {
      SetViewport(output, OverlayPlace(fit, overlaySize_));
      gl_.UseProgram(overlayProgram_.id);
      gl_.Enable(GL_BLEND);
      gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      gl_.Disable(GL_BLEND);
    }
    SDL_GL_SwapWindow(window_);
  }

 private:
  struct Program {
    GLuint id = 0;
    GLint sourceSize = -1;
    GLint outputSize = -1;
    GLint prescale = -1;
  };

  // GL's viewport counts rows from the bottom.
  void SetViewport(Size output, const Rect& rect) { gl_.Viewport(rect.x, output.h - rect.y - rect.h, rect.w, rect.h); }

  [[nodiscard]] std::string Compile(GLenum stage, std::string_view source, Scaling scaling, GLuint& shader) {
    const std::string text = ShaderPreamble(kind_.es, scaling) + std::string(source);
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

  [[nodiscard]] std::string Link(std::string_view vertex, std::string_view fragment, Scaling scaling,
                                 Program& program) {
    GLuint shaders[2] = {0, 0};
    std::string error = Compile(GL_VERTEX_SHADER, vertex, scaling, shaders[0]);
    if (error.empty()) error = Compile(GL_FRAGMENT_SHADER, fragment, scaling, shaders[1]);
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
    return error;
  }

  [[nodiscard]] std::string MakePrograms() {
    if (std::string error = Link(shaders::kPictureVert, shaders::kPictureFrag, settings_.scaling, picture_);
        !error.empty()) {
      return error;
    }
    gl_.UseProgram(picture_.id);
    gl_.Uniform1i(gl_.GetUniformLocation(picture_.id, "uIndices"), 0);
    gl_.Uniform1i(gl_.GetUniformLocation(picture_.id, "uPalette"), 1);
    picture_.sourceSize = gl_.GetUniformLocation(picture_.id, "uSourceSize");
    picture_.outputSize = gl_.GetUniformLocation(picture_.id, "uOutputSize");
    picture_.prescale = gl_.GetUniformLocation(picture_.id, "uPrescale");
    if (std::string error = Link(shaders::kOverlayVert, shaders::kOverlayFrag, settings_.scaling, overlayProgram_);
        !error.empty()) {
      return error;
    }
    gl_.UseProgram(overlayProgram_.id);
    gl_.Uniform1i(gl_.GetUniformLocation(overlayProgram_.id, "uOverlay"), 2);
    return "";
  }

  void MakeTextures() {
    std::array<GLuint, 3> textures{};
    gl_.GenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    indices_ = textures[0];
    palette_ = textures[1];
    overlay_ = textures[2];
    // Rows of any width: the text screen's 720 and the overlay's.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLenum unit = 0; unit < textures.size(); ++unit) {
      gl_.ActiveTexture(GL_TEXTURE0 + unit);
      gl_.BindTexture(GL_TEXTURE_2D, textures[unit]);
      // Indices are looked up, never blended: nearest everywhere, and edges
      // clamped as textures of any size need in OpenGL ES 2.0.
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl_.ActiveTexture(GL_TEXTURE1);
    const std::vector<uint8_t> black(kPaletteEntries * 3, 0);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kPaletteEntries, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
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
  Program picture_;
  Program overlayProgram_;
  GLuint indices_ = 0;
  GLuint palette_ = 0;
  GLuint overlay_ = 0;
  GLuint corners_ = 0;
  Size sourceSize_{};
  Size overlaySize_{};
};

}  // namespace

std::string ShaderPreamble(bool es, Scaling scaling) {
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
  return text;
}

std::unique_ptr<Presenter> MakeGlPresenter(SDL_Window* window, const PresentSettings& settings, std::string& error) {
  auto presenter = std::make_unique<GlPresenter>(window, settings);
  error = presenter->Init();
  if (!error.empty()) return nullptr;
  return presenter;
}

}  // namespace ironbars::host
