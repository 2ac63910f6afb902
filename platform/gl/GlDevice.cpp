// The device's context, back buffer, clears, presentation and read-back.
#include "platform/gl/GlDevice.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/PictureFit.h"
#include "platform/gl/GlApi.h"
#include "platform/gl/GlPlatform.h"

namespace gl {

// Create treats false as a context older than 3.3.
bool ReadAdapterProperties(AdapterProperties* p);

namespace {

void Identity(float m[16]) {
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The X byte of XRGB8888 is not stored, so it shares RGB8 with RGB888; 0 marks a format that
// MakeBackBuffer reports as unknown.
GLenum ColourStorage(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRGB565: return GL_RGB565;
    case PixelFormat::kARGB1555: return GL_RGB5_A1;
    case PixelFormat::kARGB4444: return GL_RGBA4;
    case PixelFormat::kRGB888:
    case PixelFormat::kXRGB8888: return GL_RGB8;
    case PixelFormat::kARGB8888: return GL_RGBA8;
    default: return 0;
  }
}

// Every format with stencil becomes 24-bit depth plus 8-bit stencil, and MakeBackBuffer picks the
// depth-stencil attachment from that value.
GLenum DepthStorage(DepthFormat format) {
  switch (format) {
    case DepthFormat::kD16: return GL_DEPTH_COMPONENT16;
    case DepthFormat::kD24X8: return GL_DEPTH_COMPONENT24;
    case DepthFormat::kD32: return GL_DEPTH_COMPONENT32;
    case DepthFormat::kD15S1:
    case DepthFormat::kD24X4S4:
    case DepthFormat::kD24S8: return GL_DEPTH24_STENCIL8;
    default: return 0;
  }
}

// OpenGL can hold several error flags, so it loops until none is left; later checks then see no
// stale errors.
void DrainErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

Device::Device() {
  Identity(world_);
  Identity(view_);
  Identity(projection_);
}

Device::~Device() { Destroy(); }

namespace {

// The whole screen as the desktop has it, without changing the display's
// mode: the back buffer keeps its own size and Present scales it into the
// screen with its aspect kept.
void EnterFullScreen(SDL_Window* w) {
  SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace

bool Device::Create(void* window, const BackBufferDesc& backBuffer, std::string* error) {
  // Calling Create on a device that already exists only rebuilds the back buffer.
  if (context_) return Reset(backBuffer, error);
  if (!window) {
    if (error) *error = "no window";
    return false;
  }
  SDL_Window* w = static_cast<SDL_Window*>(window);
  // The attributes are reset so settings left over from earlier contexts do not carry over; the
  // compatibility profile provides the fixed-function calls.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(w);
  if (!context) {
    if (error) *error = SDL_GetError();
    return false;
  }
  window_ = window;
  context_ = context;
  if (!ReadAdapterProperties(&properties_)) {
    if (error) *error = "the OpenGL context is older than 3.3 (" + properties_.version + ")";
    // Destroy deletes the context that was just made.
    Destroy();
    return false;
  }
  backBuffer_ = backBuffer;
  if (!MakeBackBuffer(error)) {
    Destroy();
    return false;
  }
  // The white texture stands in for a stage without a texture.
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  // With GL_BGRA and 8_8_8_8_REV, a uint32 is read as 0xAARRGGBB, the same layout ReadPixels uses.
  // MAX_LEVEL 0 makes the single level complete without mip levels.
  const uint32_t white = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // One sampler per stage, bound to units 0 and 1; sampler parameters take precedence over those
  // of the bound texture.
  glGenSamplers(kStages, samplers_);
  for (int i = 0; i < kStages; ++i) glBindSampler(GLuint(i), samplers_[i]);
  if (backBuffer.fullScreen) {
    EnterFullScreen(w);
    // A swap interval of 1 waits for the vertical retrace; it is set only in full screen.
    SDL_GL_SetSwapInterval(1);
  }
  ApplyStartStates();
  DrainErrors();
  return true;
}

bool Device::Reset(const BackBufferDesc& backBuffer, std::string* error) {
  if (!context_) {
    if (error) *error = "no device";
    return false;
  }
  // Made current so the OpenGL calls below act on this context.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
  // Returns drawing to the back buffer, so MakeBackBuffer binds the new one.
  EndRenderToTexture();
  DropBackBuffer();
  // The old description is kept so that, if the new back buffer fails, one of the earlier format
  // is made again.
  const BackBufferDesc previous = backBuffer_;
  backBuffer_ = backBuffer;
  if (!MakeBackBuffer(error)) {
    backBuffer_ = previous;
    std::string ignored;
    MakeBackBuffer(&ignored);
    return false;
  }
  SDL_Window* w = static_cast<SDL_Window*>(window_);
  if (backBuffer.fullScreen != previous.fullScreen) {
    if (backBuffer.fullScreen) EnterFullScreen(w);
    else SDL_SetWindowFullscreen(w, 0);
  }
  // Reset clears the simulated loss flags, but realLossReported_ stays set.
  lost_ = false;
  needsReset_ = false;
  ApplyStartStates();
  DrainErrors();
  return true;
}

void Device::Destroy() {
  if (!context_) return;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
  DropBackBuffer();
  if (textureTarget_) glDeleteFramebuffers(1, &textureTarget_);
  textureTarget_ = 0;
  if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
  whiteTexture_ = 0;
  glDeleteSamplers(kStages, samplers_);
  for (uint32_t& s : samplers_) s = 0;
  // The context is released before it is deleted.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  window_ = nullptr;
}

bool Device::MakeBackBuffer(std::string* error) {
  const GLenum colour = ColourStorage(backBuffer_.colour);
  const GLenum depth = DepthStorage(backBuffer_.depth);
  if (!colour || !depth) {
    if (error) *error = !colour ? "unknown back-buffer format" : "unknown depth-buffer format";
    return false;
  }
  // The size is limited by the largest texture size the adapter reports.
  if (backBuffer_.width <= 0 || backBuffer_.height <= 0 ||
      backBuffer_.width > properties_.maxTextureSize || backBuffer_.height > properties_.maxTextureSize) {
    if (error) *error = "back-buffer size out of range";
    return false;
  }
  // A negative sample count is treated as 0, which means single-sample storage.
  const GLsizei samples = backBuffer_.samples > 0 ? backBuffer_.samples : 0;
  glGenFramebuffers(1, &frameBuffer_);
  glGenRenderbuffers(1, &colourBuffer_);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colour, backBuffer_.width, backBuffer_.height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth, backBuffer_.width, backBuffer_.height);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
  const bool stencil = depth == GL_DEPTH24_STENCIL8;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, depthBuffer_);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // A multisampled colour buffer gets a single-sample resolve copy of the same size and format,
  // because a blit from a multisampled buffer cannot scale and glReadPixels cannot read one.
  if (ok && samples > 0) {
    glGenFramebuffers(1, &resolveBuffer_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, colour, backBuffer_.width, backBuffer_.height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveBuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  DrainErrors();
  if (!ok) {
    // Deletes whatever part of the back buffer was made.
    DropBackBuffer();
    if (error) *error = "the driver cannot draw into a back buffer of that format";
    return false;
  }
  drawingToTexture_ = false;
  BindTarget();
  return true;
}

void Device::DropBackBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (frameBuffer_) glDeleteFramebuffers(1, &frameBuffer_);
  if (resolveBuffer_) glDeleteFramebuffers(1, &resolveBuffer_);
  GLuint buffers[3] = {colourBuffer_, depthBuffer_, resolveColour_};
  // glDeleteRenderbuffers ignores zero names, so all three are deleted in one call whether or not
  // they exist.
  glDeleteRenderbuffers(3, buffers);
  frameBuffer_ = colourBuffer_ = depthBuffer_ = resolveBuffer_ = resolveColour_ = 0;
}

void Device::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, drawingToTexture_ ? textureTarget_ : frameBuffer_);
}

int32_t Device::TargetWidth() const {
  return drawingToTexture_ ? textureTargetWidth_ : backBuffer_.width;
}

int32_t Device::TargetHeight() const {
  return drawingToTexture_ ? textureTargetHeight_ : backBuffer_.height;
}

DeviceStatus Device::Status() {
  if (lost_) return DeviceStatus::kLost;
  if (needsReset_) return DeviceStatus::kNeedsReset;
  // With a robustness-aware context, any value other than GL_NO_ERROR means the driver reset the
  // context.
  if (context_ && glGetGraphicsResetStatus() != GL_NO_ERROR) {
    // A context the driver reset keeps nothing; it stays lost.
    realLossReported_ = true;
    lost_ = true;
    return DeviceStatus::kLost;
  }
  return DeviceStatus::kOk;
}

void Device::SimulateLoss() {
  lost_ = true;
  needsReset_ = false;
}

void Device::SimulateLossEnds() {
  // After a real loss, the simulated end is ignored and the device stays kLost.
  if (realLossReported_) return;
  if (lost_) needsReset_ = true;
  lost_ = false;
}

void Device::Present() {
  // Nothing is shown while the device is lost or waiting for Reset.
  if (!context_ || lost_ || needsReset_) return;
  SDL_Window* w = static_cast<SDL_Window*>(window_);
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(w, &width, &height);
  GLuint source = frameBuffer_;
  // Resolves to the same size with GL_NEAREST, since a resolve blit cannot scale.
  if (resolveBuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveBuffer_);
    glBlitFramebuffer(0, 0, backBuffer_.width, backBuffer_.height, 0, 0, backBuffer_.width,
                      backBuffer_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveBuffer_;
  }
  if (width > 0 && height > 0) {
    // The picture at the largest size the window's drawable holds with its
    // aspect kept, centred, on black bars.
    const platform::FitRect fit = platform::FitPicture(backBuffer_.width, backBuffer_.height, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Bars are cleared only when the fit leaves part of the drawable uncovered. Scissor and clear
    // colour are saved and restored, so the caller's state is kept.
    if (fit.width != width || fit.height != height) {
      GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
      GLfloat clear[4] = {};
      glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(clear[0], clear[1], clear[2], clear[3]);
      if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    const bool sameSize = fit.width == backBuffer_.width && fit.height == backBuffer_.height;
    // GL counts rows from the bottom; the rectangle is centred, so its top
    // and bottom bars are the same.
    const int bottom = height - fit.y - fit.height;
    glBlitFramebuffer(0, 0, backBuffer_.width, backBuffer_.height, fit.x, bottom, fit.x + fit.width,
                      bottom + fit.height, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  }
  SDL_GL_SwapWindow(w);
  // The blits changed the read and draw bindings, so the current target is bound again.
  BindTarget();
}

void Device::Clear(bool colour, bool depth, bool stencil, uint32_t argb, float z, int32_t stencilValue) {
  if (!context_) return;
  GLbitfield mask = 0;
  if (colour) {
    // ARGB is unpacked to floats; 0x80FF0000 becomes red 1, green 0, blue 0, alpha 128/255.
    glClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                 float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (stencil) {
    glClearStencil(stencilValue);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (!mask) return;
  // A clear fills the viewport whatever the write masks say.
  glEnable(GL_SCISSOR_TEST);
  // glClear honours the depth write mask, so it is opened for the clear and then set back from
  // depthWrite_.
  glDepthMask(GL_TRUE);
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
}

bool Device::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb) {
  // Bounds are checked against the current target, which is the texture while drawing to one.
  if (!context_ || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > TargetWidth() ||
      y + height > TargetHeight())
    return false;
  GLuint source = drawingToTexture_ ? textureTarget_ : frameBuffer_;
  // A multisampled back buffer is resolved first because glReadPixels cannot read it directly.
  if (!drawingToTexture_ && resolveBuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveBuffer_);
    glBlitFramebuffer(0, 0, backBuffer_.width, backBuffer_.height, 0, 0, backBuffer_.width,
                      backBuffer_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveBuffer_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  // With 4-byte pixels these settings give rows packed with no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // A texture target's rows already run from the top, so its pixels are read straight.
  if (!RowsUpwards()) {
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    BindTarget();
    return true;
  }
  // The back buffer's rows count upwards; the caller's from the top.
  const int32_t bottom = TargetHeight() - (y + height);
  std::vector<uint32_t> rows(size_t(width) * size_t(height));
  glReadPixels(x, bottom, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  for (int32_t r = 0; r < height; ++r)
    std::memcpy(argb + size_t(r) * width, rows.data() + size_t(height - 1 - r) * width,
                size_t(width) * sizeof(uint32_t));
  BindTarget();
  return true;
}

bool Device::ReadWindowPixels(int32_t* width, int32_t* height, std::vector<uint32_t>* argb) {
  if (!context_ || !window_) return false;
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  if (w <= 0 || h <= 0) return false;
  std::vector<uint32_t> rows(size_t(w) * size_t(h));
  // Framebuffer 0 is the window's own; its rows count upward, so they are flipped like the back
  // buffer's.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  argb->resize(rows.size());
  for (int r = 0; r < h; ++r)
    std::memcpy(argb->data() + size_t(r) * size_t(w), rows.data() + size_t(h - 1 - r) * size_t(w),
                size_t(w) * sizeof(uint32_t));
  *width = w;
  *height = h;
  BindTarget();
  DrainErrors();
  return true;
}

bool Device::BeginRenderToTexture(uint32_t texture, int32_t width, int32_t height) {
  if (!context_ || !texture) return false;
  // One framebuffer is made on first use and kept; each call attaches the texture's level 0 to it.
  if (!textureTarget_) glGenFramebuffers(1, &textureTarget_);
  glBindFramebuffer(GL_FRAMEBUFFER, textureTarget_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // On failure the previous target is bound again and drawingToTexture_ is left unchanged.
    BindTarget();
    DrainErrors();
    return false;
  }
  drawingToTexture_ = true;
  // The given size, not checked against the texture, becomes the target size for viewports and
  // ReadPixels bounds.
  textureTargetWidth_ = width;
  textureTargetHeight_ = height;
  // Viewport and culling are applied again because the target's row order (RowsUpwards) has
  // changed.
  ApplyViewport();
  ApplyCull();
  return true;
}

void Device::EndRenderToTexture() {
  // Does nothing when not drawing to a texture, so Reset can call it every time.
  if (!drawingToTexture_) return;
  drawingToTexture_ = false;
  BindTarget();
  ApplyViewport();
  ApplyCull();
}

void Device::Finish() {
  // Blocks until OpenGL has finished every command issued so far.
  if (context_) glFinish();
}

}  // namespace gl
