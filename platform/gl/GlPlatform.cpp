/*
 * Runs SDL's video layer for the OpenGL renderer and probes what a context offers. StartVideo and
 * StopVideo keep a count, so SDL's video subsystem starts on the first start and quits on the last
 * stop. The display queries turn SDL modes into DisplayMode values. ProbeAdapter makes a hidden
 * window and a compatibility context, then fills AdapterProperties from the version, the limits
 * and the extension list. It also builds throwaway framebuffers to test colour targets, then puts
 * the caller's context back. Each probe step drains the OpenGL error queue, so its failures do not
 * reach later error checks.
 */
#include "platform/gl/GlPlatform.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/gl/GlApi.h"
#include "platform/gl/GlProcs.h"

namespace gl {

namespace {

// The number of successful StartVideo calls not yet matched by StopVideo; SDL video is initialised
// while it is above zero.
int videoStarts = 0;

// Asks SDL for the context kind the device layer draws with: the
// compatibility profile, whose fixed-function pipeline the renderer uses.
void AskForCompatibilityContext() {
  // Resetting first keeps attributes set by earlier calls from carrying over into this window or
  // context.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Compares exact names against the indexed extension list, which needs a 3.0 or later context;
// ReadAdapterProperties calls it only after its version check.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

// Whether a framebuffer with one colour buffer of that format can be drawn into.
bool RenderbufferDrawable(GLenum format) {
  GLuint fb = 0, rb = 0;
  glGenFramebuffers(1, &fb);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  // A 16 by 16 buffer is enough for the completeness check. A format the driver rejects leaves the
  // framebuffer incomplete, so the result is false.
  glRenderbufferStorage(GL_RENDERBUFFER, format, 16, 16);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  glDeleteRenderbuffers(1, &rb);
  // Drains every pending error, such as one from an unsupported format, so a later glGetError
  // check does not see it.
  while (glGetError() != GL_NO_ERROR) {
  }
  return ok;
}

// Works like RenderbufferDrawable, but the colour attachment is level 0 of a 2D texture in that
// format and pixel type.
bool TextureDrawable(GLenum format, GLenum type) {
  GLuint fb = 0, tex = 0;
  glGenFramebuffers(1, &fb);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Null data allocates the storage only.
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), 16, 16, 0, GL_RGB, type, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteFramebuffers(1, &fb);
  glDeleteTextures(1, &tex);
  while (glGetError() != GL_NO_ERROR) {
  }
  return ok;
}

}  // namespace

bool StartVideo(std::string* error) {
  // A nested start only raises the count; SDL is already running.
  if (videoStarts > 0) {
    ++videoStarts;
    return true;
  }
  // Without a display, the offscreen driver (Mesa through EGL) unless the
  // environment names one.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  // The offscreen hint applies only when no driver is named, no display variable is set and SDL
  // video has not yet been initialised.
  if ((!driver || !*driver) && !hasDisplay && SDL_WasInit(SDL_INIT_VIDEO) == 0)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // The count rises only on success, so a failed start needs no StopVideo.
  ++videoStarts;
  return true;
}

void StopVideo() {
  // Extra stops are ignored, so the count never goes below zero.
  if (videoStarts <= 0) return;
  if (--videoStarts == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int32_t DisplayCount() {
  // Reports 0 displays while video is not running, and also when SDL returns a negative error
  // count.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  const int n = SDL_GetNumVideoDisplays();
  return n < 0 ? 0 : n;
}

std::vector<DisplayMode> DisplayModes(int32_t display) {
  std::vector<DisplayMode> modes;
  // An out-of-range display gives an empty list. Modes that SDL fails to read are skipped.
  if (display < 0 || display >= DisplayCount()) return modes;
  const int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    // SDL_BYTESPERPIXEL is used only for a known format; format 0 gives 0.
    modes.push_back(DisplayMode{m.w, m.h, m.format ? int32_t(SDL_BYTESPERPIXEL(m.format)) : 0});
  }
  return modes;
}

bool CurrentDisplayMode(int32_t display, DisplayMode* mode) {
  if (display < 0 || display >= DisplayCount()) return false;
  SDL_DisplayMode m;
  if (SDL_GetCurrentDisplayMode(display, &m) != 0) return false;
  *mode = DisplayMode{m.w, m.h, m.format ? int32_t(SDL_BYTESPERPIXEL(m.format)) : 0};
  return true;
}

void* CreateHiddenWindow(int32_t width, int32_t height, bool withContextSupport, std::string* error) {
  // Needs a prior StartVideo.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (error) *error = "video is not started";
    return nullptr;
  }
  AskForCompatibilityContext();
  const Uint32 flags = SDL_WINDOW_HIDDEN | (withContextSupport ? SDL_WINDOW_OPENGL : 0);
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, flags);
  // On failure the window is null and error holds SDL's text.
  if (!window && error) *error = SDL_GetError();
  return window;
}

void DestroyWindow(void* window) {
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

// Declared here because ProbeAdapter uses it before its definition further down.
bool ReadAdapterProperties(AdapterProperties* p);

bool ProbeAdapter(AdapterProperties* properties, std::string* error) {
  void* window = CreateHiddenWindow(16, 16, true, error);
  if (!window) return false;
  SDL_Window* w = static_cast<SDL_Window*>(window);
  // Saves the caller's current context and window, so probing leaves them as they were.
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  // The attributes are set again right before the context is created.
  AskForCompatibilityContext();
  SDL_GLContext context = SDL_GL_CreateContext(w);
  bool ok = false;
  if (!context) {
    if (error) *error = SDL_GetError();
  } else {
    ok = ReadAdapterProperties(properties);
    if (!ok && error) *error = "the context offers no framebuffer objects";
    // The probe context is made non-current before it is deleted.
    SDL_GL_MakeCurrent(w, nullptr);
    SDL_GL_DeleteContext(context);
  }
  if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
  DestroyWindow(window);
  return ok;
}

// Reads what the current context offers.
bool ReadAdapterProperties(AdapterProperties* p) {
  // A null string from the driver becomes an empty string.
  auto text = [](GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  p->vendor = text(GL_VENDOR);
  p->renderer = text(GL_RENDERER);
  p->version = text(GL_VERSION);
  p->glMajor = p->glMinor = 0;
  // A version such as "4.6 Mesa" gives 4 and 6. Text that does not parse leaves both at 0, so the
  // check below returns false.
  std::sscanf(p->version.c_str(), "%d.%d", &p->glMajor, &p->glMinor);
  // Framebuffer objects, combiners and sampler objects are what the device
  // layer draws with.
  if (p->glMajor < 3 || (p->glMajor == 3 && p->glMinor < 3)) return false;
  // A renderer name containing any of these substrings marks a software rasteriser.
  const std::string& r = p->renderer;
  p->software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                r.find("Software Rasterizer") != std::string::npos ||
                r.find("SWR") != std::string::npos;
  GLint units = 0, size = 0;
  // GL_MAX_TEXTURE_UNITS is the fixed-function unit count that compatibility contexts report.
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  p->textureUnits = units;
  p->maxTextureSize = size;
  p->maxAnisotropy = 0.0f;
  // maxAnisotropy stays 0 when neither extension is listed.
  if (HasExtension("GL_EXT_texture_filter_anisotropic") || HasExtension("GL_ARB_texture_filter_anisotropic")) {
    GLfloat a = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
    p->maxAnisotropy = a;
  }
  p->modulateAdd = HasExtension("GL_ATI_texture_env_combine3");
  p->compressedTextures = HasExtension("GL_EXT_texture_compression_s3tc");
  p->radialFog = HasExtension("GL_NV_fog_distance");
  // Both ARB program extensions use the same five entry points, so the same loader serves both
  // flags.
  p->vertexPrograms = HasExtension("GL_ARB_vertex_program") && LoadVertexProgramProcs();
  p->fragmentPrograms = HasExtension("GL_ARB_fragment_program") && LoadVertexProgramProcs();
  p->colour32Target = RenderbufferDrawable(GL_RGBA8);
  p->colour16Target = RenderbufferDrawable(GL_RGB565);
  p->rgb565TextureTarget = TextureDrawable(GL_RGB565, GL_UNSIGNED_SHORT_5_6_5);
  p->textureMemoryKB = 0;
  // Clears earlier errors before the vendor memory queries. The drain after them removes any error
  // those queries raise.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (HasExtension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9049 /* current available video memory */, &kb);
    p->textureMemoryKB = kb;
  } else if (HasExtension("GL_ATI_meminfo")) {
    // The query can write more than one value, so the array has room for four; only the first is
    // kept.
    GLint kb[4] = {};
    glGetIntegerv(0x87FC /* texture free memory */, kb);
    p->textureMemoryKB = kb[0];
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

}  // namespace gl
