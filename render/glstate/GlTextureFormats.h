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
struct BoxScaleOptions {
  // Where a destination pixel's box reaches past the picture's edge, the
  // pixels beyond are the picture mirrored at the edge (true) or wrapped
  // round to the other side (false).
  bool mirror = true;
  // A 16-bit texture format code (565, 1555, 4444) to dither the result to
  // with an ordered 4 x 4 dither; 0 leaves the channels as averaged.
  int32_t ditherFormat = 0;
};
// Scales a picture of sw x sh words (pitch sw) to dw x dh with a box filter:
// each destination pixel is the area-weighted average of the source pixels
// under its box, which is centred on it and covers at least one source
// pixel (so that enlarging blends neighbours). Whole reductions (2:1, 4:1)
// average exactly the pixels they cover; equal sizes copy.
void BoxScale(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* destination, int32_t dw, int32_t dh,
              const BoxScaleOptions& options = {});

}  // namespace glstate
