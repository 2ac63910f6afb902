/*
 * Make builds the glyph-sheet texture on the first call that finds a live device, and it stays
 * until Drop; Draw draws nothing until then. A missing font or a failed texture is logged only
 * once per object, and later calls retry quietly.
 */
#include "render/glstate/GlTextFont.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "platform/gl/GlDevice.h"
#include "render/RenderRecords.h"

bool GlTextFont::Make(gl::Device& device) {
  if (texture_ != 0) return true;
  if (!device.Exists()) return false;
  if (!font_.Loaded() && !font_.Load(kFontName)) {
    if (!reported_) Log("GlTextFont : no text font %s; text is not drawn\n", kFontName);
    reported_ = true;
    return false;
  }
  std::string error;
  texture_ = device.CreateTexture(font_.SheetWidth(), font_.SheetHeight(), 1, gl::PixelFormat::kARGB8888, false,
                                  &error);
  if (texture_ == 0) {
    if (!reported_) Log("GlTextFont : no texture for the text font (%s)\n", error.c_str());
    reported_ = true;
    return false;
  }
  device.UploadTexture(texture_, 0, font_.Pixels(), font_.SheetWidth(), font_.SheetHeight());
  return true;
}

void GlTextFont::Drop(gl::Device& device) {
  // The texture is released only while the device still exists; otherwise the id is just
  // forgotten, so a later Make builds a fresh one.
  if (texture_ != 0 && device.Exists()) device.ReleaseTexture(texture_);
  texture_ = 0;
}

void GlTextFont::Draw(gl::Device& device, const TextDesc& text, bool boxed) {
  if (texture_ == 0 || !text.text) return;
  // Positions far outside the screen (or not numbers) draw nothing.
  if (!(std::fabs(text.x) < 1.0e6f) || !(std::fabs(text.y) < 1.0e6f)) return;
  TextBox box;
  box.left = static_cast<int32_t>(text.x);
  box.top = static_cast<int32_t>(text.y);
  if (boxed) box.width = box.height = kBoxSize;
  // vertices_ is reused from call to call; when the text yields no quads (for example an empty
  // string), no overlay draw is issued.
  if (BuildTextQuads(font_, text.text, box, text.colour, &vertices_) == 0) return;
  device.DrawOverlay(texture_, vertices_.data(), static_cast<int32_t>(vertices_.size()));
}
