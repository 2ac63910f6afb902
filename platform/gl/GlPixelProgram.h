#pragma once
// Pixel shaders of assembly versions 1.0 to 1.3 translated into OpenGL
// assembly fragment programs (ARB_fragment_program), instruction for
// instruction:
// - registers: v0 and v1 (the diffuse and specular colours), t0-t3 (the
//   texture registers, texture stage and coordinate set n), r0 and r1
//   (temporaries; r0 is the pixel's colour at the end), c0-c7 (constants:
//   those defined by def, the others 0);
// - texture instructions: tex (sample stage n with coordinate set n),
//   texcoord (the coordinates as a colour, clamped, alpha 1), texkill (drop
//   the pixel when one of the first three coordinates is negative);
// - arithmetic: mov, add, sub, mul, mad, lrp, dp3, dp4, cnd, cmp, nop, also
//   co-issued ("+"), with the modifiers _x2, _x4, _d2 and _sat;
// - sources with negation, invert (1 - x), _bias, _bx2 and the selectors .a
//   and .b (.r and .g too); destinations with the masks .rgb, .a, .rgba.
// Textures are sampled as 2D textures.
#include <string>

namespace gl {

constexpr int kPixelConstants = 8;

// False with "line N: reason" in error when the text is not a pixel shader
// this translation knows.
bool TranslatePixelShader(const std::string& source, std::string* program, std::string* error);

}  // namespace gl
