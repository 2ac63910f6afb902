#pragma once
// Texture formats and picture scaling shared by the renderers on the OpenGL
// device layer.
#include <cstdint>

#include "platform/gl/GlDevice.h"

namespace glstate {

// The device format of a texture format code; the compressed codes give the
// compressed formats only withCompressed, any other code 32-bit ARGB.
gl::PixelFormat DeviceFormatOf(int32_t format, bool withCompressed);
// The texture format code of a device format.
int32_t FormatCodeOf(gl::PixelFormat format);
// Scales a picture of sw x sh words (pitch sw) to dw x dh by averaging the
// source pixels under each destination pixel (a box filter).
void BoxScale(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* destination, int32_t dw, int32_t dh);

}  // namespace glstate
