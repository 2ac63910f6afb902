// Vertex shaders on the OpenGL renderer: the translation of shader text into
// vertex programs, and shaders drawing with the constants that the draw
// commands and op 67 load, placed exactly where fixed-function drawing puts
// the same triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/GlVertexProgram.h"
#include "tests/core/LogCapture.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;
using gltest::PlainVertex;

// The test finds each expected ARB program line somewhere in the output rather than comparing the
// whole text.
TEST(GlVertexProgram, TranslatesInstructionsRegistersAndMacros) {
  // The test source covers the following: comments after ; and //; def becomes a PARAM; m4x4
  // becomes four DP4 over c0 to c3; m3x3 with mask xz emits DP3 only for x (c5) and z (c7); a0
  // gives ARL plus ADDRESS; a relative c[a0.x + 12] index; and the inputs v0, v3, v5 and v7.
  const std::string source =
      "vs.1.1 ; a comment\n"
      "// another\n"
      "def c90, 1.0, 0.5, 0.25, 0\n"
      "m4x4 oPos, v0, c0\n"
      "m3x3 r1.xz, v3, c5\n"
      "mov a0.x, r1.y\n"
      "mad oD0, v5, c[a0.x + 12], -c90.xy\n"
      "rcp r2.w, r1\n"
      "mov oT0.xy, v7\n"
      "mov oFog, r2.w\n";
  std::string program, error;
  ASSERT_TRUE(gl::TranslateVertexShader(source, &program, &error)) << error;
  // The source swizzle .xy comes out as xyyy by repeating the last component, and rcp on a bare r1
  // reads r1.w.
  for (const char* line : {"!!ARBvp1.0", "DP4 OPOS.x, vertex.position, c[0];", "DP4 OPOS.w, vertex.position, c[3];",
                           "DP3 r1.x, vertex.normal, c[5];", "DP3 r1.z, vertex.normal, c[7];",
                           "ARL A0.x, r1.y;", "PARAM def90 = {1.0, 0.5, 0.25, 0};",
                           "MAD result.color.primary, vertex.color.primary, c[A0.x+12], -def90.xyyy;",
                           "RCP r2.w, r1.w;", "MOV result.texcoord[0].xy, vertex.texcoord[0];",
                           "MOV result.fogcoord.x, r2.w;", "ADDRESS A0;", "END"})
    EXPECT_NE(program.find(line), std::string::npos) << line << "\n" << program;
  EXPECT_EQ(program.find("DP3 r1.y"), std::string::npos);  // outside the write mask

  const struct {
    const char* text;
    const char* where;
  } bad[] = {{"ps.1.1\nmov r0, t0\n", "line 1"},
             {"vs.1.1\nfoo r0, v0\n", "line 2: instruction foo"},
             {"vs.1.1\nmov r0, v2\n", "line 2"},
             {"vs.1.1\nmov r12, v0\n", "line 2: register r12"},
             {"vs.1.1\n\nmov oPos, c96\n", "line 3"},
             {"vs.1.1\nmov r0.q, v0\n", "line 2"},
             {"vs.1.1\nadd r0, v0\n", "line 2: operand count"},
             {"", "no version"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(gl::TranslateVertexShader(b.text, &program, &error)) << b.text;
    EXPECT_NE(error.find(b.where), std::string::npos) << b.text << " -> " << error;
  }
}

namespace {

struct GlVertexShaderTest : testing::Test {
  std::unique_ptr<gltest::Rig> rig;
  Matrix4 identity, world;
  VertexShaderDesc fixed;
  MeshBuffer triangle;
  MaterialDesc material;

  void SetUp() override {
    SKIP_WITHOUT_GL();
    rig = std::make_unique<gltest::Rig>(64, 48);
    ASSERT_TRUE((*rig)->HasDevice());
    // Without vertex programs an assembled shader would fall back to fixed function, so none of
    // these comparisons would test anything.
    if (!(*rig)->Device().Properties().vertexPrograms) GTEST_SKIP() << "the driver has no vertex programs";
    // The record has no source, so it is created as a fixed-function shader of kVertexFormat3D
    // that the assembled shaders are measured against.
    fixed.vertexFormat = kVertexFormat3D;
    (*rig)->Command(GC_CreateVertexShader, &fixed);
    // A small off-centre triangle: edges fall between pixel centres the same
    // way for both kinds of processing only if both place pixels alike.
    const PlainVertex v[3] = {{-0.37f, -0.21f, 0.5f, 0xFF30A0F0u, 0, 0},
                              {0.05f, 0.61f, 0.5f, 0xFF30A0F0u, 0, 0},
                              {0.43f, -0.33f, 0.5f, 0xFF30A0F0u, 0, 0}};
    triangle.AllocateVertices(3, sizeof(PlainVertex));
    std::memcpy(triangle.vertices, v, sizeof v);
    triangle.AllocateIndices(1);
    for (int i = 0; i < 3; ++i) triangle.indices[i] = uint16_t(i);
    // m[3][0] is the translation's x term, so the world matrix shifts x by 0.125; an assembled
    // shader only matches if its c0 to c3 include the world matrix.
    world.m[3][0] = 0.125f;  // moved right by the world matrix
    (*rig)->Command(GC_SetViewMatrix, &identity);
    (*rig)->Command(GC_SetProjectionMatrix, &identity);
    (*rig)->Command(GC_LoadWorldMatrix, &world);
    (*rig)->Command(GC_SetMaterial, &material);
  }

  // Draw points the triangle at the given shader, renders a whole frame and reads it back, masking
  // alpha so that comparisons use colour only.
  std::vector<uint32_t> Draw(VertexShaderDesc& shader) {
    triangle.vertexShader = &shader;
    (*rig)->Command(GC_BeginFrame);
    (*rig)->Command(GC_Clear);
    (*rig)->Command(GC_DrawIndexedListNow, &triangle);
    (*rig)->Command(GC_EndFrame);
    std::vector<uint32_t> pixels(64 * 48);
    (*rig)->ReadBackBuffer(0, 0, 64, 48, pixels.data());
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
};

}  // namespace

TEST_F(GlVertexShaderTest, ShaderDrawsWhereFixedFunctionDraws) {
  const std::vector<uint32_t> expected = Draw(fixed);
  ASSERT_NE(std::count(expected.begin(), expected.end(), 0x30A0F0u), 0);

  VertexShaderDesc shader;
  shader.vertexFormat = kVertexFormat3D;
  shader.source = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v5\n";
  shader.constants[0] = 1;  // c0-c3: world x view x projection
  (*rig)->Command(GC_CreateVertexShader, &shader);
  ASSERT_EQ(shader.kind, VSKIND_ASSEMBLED);
  EXPECT_NE(shader.handle, 0u);
  // Whole-picture equality requires both paths to cover exactly the same pixels along the
  // triangle's edges.
  EXPECT_EQ(Draw(shader), expected);

  // The matrix constants follow the matrix commands.
  Matrix4 moved;
  // Shifting y by 0.25 changes the fixed picture, and the shader still matching it shows that its
  // matrix constants follow the new world matrix.
  moved.m[3][1] = 0.25f;
  (*rig)->Command(GC_LoadWorldMatrix, &moved);
  const std::vector<uint32_t> movedFixed = Draw(fixed);
  EXPECT_NE(movedFixed, expected);
  EXPECT_EQ(Draw(shader), movedFixed);

  (*rig)->Command(GC_DeleteVertexShader, &shader);
  // Deleting resets the handle to 0.
  EXPECT_EQ(shader.handle, 0u);
}

TEST_F(GlVertexShaderTest, ConstantsFromTheCommandAndTheFixedVectors) {
  VertexShaderDesc shader;
  shader.vertexFormat = kVertexFormat3D;
  // Colour from c20 (op 67) plus c9.y (0.5) in blue, from request word 4.
  shader.source = "vs.1.1\nmov oPos, v0\nmov r0, c20\nadd r0.z, r0.z, c9.y\nmov oD0, r0\n";
  // Expected colour: c20 gives red 0.25 = 0x40 and green 0.5 = 0x80, and blue is 0.25 + 0.5 =
  // 0.75, which is 0xBF.
  shader.constants[3] = 1;
  (*rig)->Command(GC_CreateVertexShader, &shader);
  ASSERT_EQ(shader.kind, VSKIND_ASSEMBLED);
  const float colour[4] = {0.25f, 0.5f, 0.25f, 1.0f};
  // The request fields are the first register (20), the values and the count of 4-float vectors
  // (1).
  ShaderConstantRequest request{20, colour, 1};
  (*rig)->Command(GC_SetVertexShaderConstant, &request);
  // Registers past the last are not written.
  ShaderConstantRequest past{95, colour, 4};
  (*rig)->Command(GC_SetVertexShaderConstant, &past);
  const std::vector<uint32_t> pixels = Draw(shader);
  // mov oPos, v0 skips every matrix, so the untransformed triangle contains the centre pixel (32,
  // 24).
  EXPECT_TRUE(ColourNear(pixels[24 * 64 + 32], 0x4080BF));

  // A shader the translation does not know draws with fixed-function processing.
  LogCapture log;
  VertexShaderDesc unknown;
  unknown.vertexFormat = kVertexFormat3D;
  unknown.source = "vs.1.1\nsincos r0, v0\n";
  (*rig)->Command(GC_CreateVertexShader, &unknown);
  EXPECT_EQ(unknown.kind, VSKIND_FIXED);
  // The fallback handle is the vertex format, the same as for the fixed record.
  EXPECT_EQ(unknown.handle, uint32_t(kVertexFormat3D));
  EXPECT_NE(log.text.find("line 2: instruction sincos"), std::string::npos) << log.text;
  // The fallback draws exactly what the fixed record draws, world shift included.
  EXPECT_EQ(Draw(unknown), Draw(fixed));
}
