// Pixel shaders on the OpenGL renderer: each shader draws the pixels that
// the texture stages draw for the same combination, a material's shader is
// used while it is current, a shader that does not assemble gets handle 0
// and a log line with its line and reason, and op 66 deletes one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/GlPixelProgram.h"
#include "render/picture/TgaCodec.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;

namespace {

constexpr int32_t kSide = 32;

struct Scene {
  ScratchDir dir;
  gltest::Rig rig{kSide, kSide};
  TextureDesc texture;
  std::string path;
  VertexShaderDesc shader;
  MeshBuffer mesh;

  // A quad over the whole target whose vertex colour is diffuse, showing a
  // texture of four colours (one per quarter) with different alphas.
  explicit Scene(uint32_t diffuse) {
    const std::vector<uint32_t> words = {0x40FF8000u, 0xC000FF80u, 0xFF2040C0u, 0x80808080u};
    std::vector<uint8_t> bytes;
    EncodeTga(words.data(), 2, 2, 0, false, bytes);
    path = dir / "four.tga";
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
    const char* names[] = {path.c_str()};
    texture.SetNames(names, 1);
    rig->Command(GC_LoadTexture, &texture);
    shader.vertexFormat = kVertexFormatScreen;
    rig->Command(GC_CreateVertexShader, &shader);
    mesh.vertexShader = &shader;
    mesh.AllocateVertices(4, sizeof(ScreenVertex));
    mesh.AllocateIndices(2);
    const float e = kSide - 0.5f;
    const ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, diffuse, 0, 0}, {e, -0.5f, 0.5f, 1, diffuse, 1, 0},
                               {-0.5f, e, 0.5f, 1, diffuse, 0, 1}, {e, e, 0.5f, 1, diffuse, 1, 1}};
    std::memcpy(mesh.vertices, v, sizeof v);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh.indices, idx, sizeof idx);
  }
  ~Scene() { rig->Command(GC_ReleaseTexture, &texture); }

  MaterialDesc Material(uint32_t colourFlags, uint32_t alphaFlags, uint32_t factor = 0xFFFFFFFFu) {
    MaterialDesc m;
    m.stageCount = 1;
    m.textureFactor = factor;
    m.stages[0].texture = &texture.slot;
    m.stages[0].colourFlags = colourFlags;
    m.stages[0].alphaFlags = alphaFlags;
    return m;
  }
  // The pixel at the centre of each quarter after drawing with m.
  std::vector<uint32_t> Draw(MaterialDesc& m) {
    rig->Command(GC_BeginFrame);
    rig->Command(GC_SetMaterial, &m);
    rig->Command(GC_DrawIndexedListNow, &mesh);
    rig->Command(GC_EndFrame);
    std::vector<uint32_t> out;
    for (int32_t y : {kSide / 4, 3 * kSide / 4})
      for (int32_t x : {kSide / 4, 3 * kSide / 4}) out.push_back(rig.Pixel(x, y));
    return out;
  }
};

}  // namespace

TEST(GlPixelShader, ShadersDrawWhatTheStagesDraw) {
  SKIP_WITHOUT_GL();
  if (!Scene(0xFFFFFFFFu).rig->Device().Properties().fragmentPrograms)
    GTEST_SKIP() << "this OpenGL has no fragment programs";
  const uint32_t kTex = STAGEARG_TEXTURE, kDiffuse = STAGEARG_DIFFUSE;
  const struct {
    const char* source;
    uint32_t colour;
    uint32_t factor;
  } cases[] = {
      {"ps.1.1\ntex t0\nmul r0, t0, v0", STAGEOP_MODULATE | kTex | kDiffuse, 0xFFFFFFFFu},
      {"ps.1.1\n; a comment\ntex t0\nadd_sat r0, t0, v0 // clamped as the stage clamps", STAGEOP_ADD | kTex | kDiffuse,
       0xFFFFFFFFu},
      {"ps.1.1\ntex t0\nmul_x2 r0, t0, v0", STAGEOP_MODULATE2X | kTex | kDiffuse, 0xFFFFFFFFu},
      {"ps.1.1\nmov r0, v0", STAGEOP_SELECT | kDiffuse, 0xFFFFFFFFu},
      {"ps.1.1\ntex t0\nlrp r0, t0.a, t0, v0", STAGEOP_BLEND_TEXTURE_ALPHA | kTex | kDiffuse, 0xFFFFFFFFu},
      {"ps.1.1\ndef c1, 0.25, 0.5, 1.0, 1.0\nmov r0, c1", STAGEOP_SELECT | STAGEARG_FACTOR, 0xFF4080FFu},
  };
  for (const auto& c : cases) {
    Scene scene(0xFF6040A0u);
    MaterialDesc fixed = scene.Material(c.colour, STAGEOP_SELECT | kTex, c.factor);
    const std::vector<uint32_t> expected = scene.Draw(fixed);
    PixelShaderDesc pixel;
    pixel.source = c.source;
    scene.rig->Command(GC_CreatePixelShader, &pixel);
    ASSERT_NE(pixel.handle, 0u) << c.source;
    MaterialDesc shaded = fixed;
    shaded.pixelShader = &pixel;
    const std::vector<uint32_t> drawn = scene.Draw(shaded);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_TRUE(ColourNear(drawn[i], expected[i], 2)) << c.source << " quarter " << i;
    }
    // Back to a material without a shader: the stages again.
    EXPECT_EQ(scene.Draw(fixed), expected) << c.source;
    scene.rig->Command(GC_DeletePixelShader, &pixel);
    EXPECT_EQ(pixel.handle, 0u);
  }
}

TEST(GlPixelShader, ModifiersAndSelectors) {
  SKIP_WITHOUT_GL();
  Scene scene(0xFF804020u);
  if (!scene.rig->Device().Properties().fragmentPrograms) GTEST_SKIP() << "no fragment programs";
  MaterialDesc m = scene.Material(STAGEOP_SELECT | STAGEARG_TEXTURE, STAGEOP_SELECT | STAGEARG_TEXTURE);
  const struct {
    const char* source;
    uint32_t expected;  // every quarter
  } cases[] = {
      // v0 = (0.5, 0.25, 0.125): _bx2 makes (0, -0.5, -0.75), dp3 with itself 0.8125.
      {"ps.1.1\ndp3 r0, v0_bx2, v0_bx2", 0xCFCFCF},
      // _bias: (0, -0.25, -0.375), negated, halved by _d2.
      {"ps.1.1\nmov_d2 r0, -v0_bias", 0x002030},
      // cnd picks by r0.a > 0.5.
      {"ps.1.1\ndef c0, 0, 0, 0, 0.75\ndef c1, 1, 0, 0, 1\ndef c2, 0, 1, 0, 1\nmov r0, c0\ncnd r0, r0.a, c1, c2",
       0xFF0000},
      // cmp picks by src0 >= 0, per channel; .b replicates blue.
      {"ps.1.2\ndef c0, 1, 1, 1, 1\ndef c1, 0, 0, 0, 0\ncmp r0, v0.b, c0, c1", 0xFFFFFF},
      // Write masks and a co-issued alpha.
      {"ps.1.1\ndef c0, 0, 0, 1, 1\nmov r0, c0\nmov r0.rgb, v0\n+mov r0.a, c0.a", 0x804020},
      {"ps.1.3\ntexcoord t0\nmov r0, t0.a", 0xFFFFFF},
      {"ps.1.1\nmad_x4_sat r0, v0, v0, v0", 0xFFFF90},
      {"ps.1.1\nmov r0, 1-v0", 0x7FBFDF},
  };
  for (const auto& c : cases) {
    PixelShaderDesc pixel;
    pixel.source = c.source;
    scene.rig->Command(GC_CreatePixelShader, &pixel);
    ASSERT_NE(pixel.handle, 0u) << c.source;
    m.pixelShader = &pixel;
    for (uint32_t p : scene.Draw(m)) EXPECT_TRUE(ColourNear(p, c.expected, 3)) << c.source;
    scene.rig->Command(GC_DeletePixelShader, &pixel);
  }
  // texkill drops pixels whose coordinates are negative: none here.
  PixelShaderDesc kill;
  kill.source = "ps.1.1\ntexkill t0\nmov r0, v0";
  scene.rig->Command(GC_CreatePixelShader, &kill);
  m.pixelShader = &kill;
  for (uint32_t p : scene.Draw(m)) EXPECT_TRUE(ColourNear(p, 0x804020, 2));
  scene.rig->Command(GC_DeletePixelShader, &kill);
}

TEST(GlPixelShader, WhatDoesNotAssembleGetsHandleZeroAndALogLine) {
  SKIP_WITHOUT_GL();
  Scene scene(0xFFFFFFFFu);
  const struct {
    const char* source;
    const char* reason;
  } cases[] = {
      {"", "no version line"},
      {"vs.1.1\nmov oPos, v0", "line 1"},
      {"ps.1.4\ntexld r0, t0", "line 1"},
      {"ps.1.1\n\ntex t0\nfoo r0, t0", "line 4"},
      {"ps.1.1\nmov r2, v0", "line 2: register r2"},
      {"ps.1.1\nmov r0, c9", "line 2: register c9"},
      {"ps.1.1\nmov v0, r0", "line 2"},
      {"ps.1.1\nadd r0, v0", "line 2: operand count"},
      {"ps.1.1\ntexbem t1, t0", "line 2: texture instruction texbem"},
      {"ps.1.1\nmul_x3 r0, v0, v0", "line 2: instruction modifier _x3"},
      {"ps.1.1\nmov r0.g, v0", "line 2: write mask"},
      {"ps.1.1\nmov r0, v0_x9", "line 2: source modifier"},
      {"ps.1.1\ncmp r0, v0, v0, v0", "line 2: cmp needs version 1.2"},
      {"ps.1.1\ndef c0, 1, 2, 3", "line 2: def"},
      {"ps.1.1\ndef c0, 1, x, 3, 4", "line 2: def value x"},
      {"ps.1.1\n+", "line 2"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    PixelShaderDesc pixel;
    pixel.handle = 77;
    pixel.source = c.source;
    scene.rig->Command(GC_CreatePixelShader, &pixel);
    EXPECT_EQ(pixel.handle, 0u) << c.source;
    EXPECT_NE(log.text.find(c.reason), std::string::npos) << c.source << " logged: " << log.text;
  }
  // Without a source the handle is 0 and nothing is logged.
  LogCapture quiet;
  PixelShaderDesc none;
  none.handle = 5;
  scene.rig->Command(GC_CreatePixelShader, &none);
  EXPECT_EQ(none.handle, 0u);
  EXPECT_TRUE(quiet.text.empty());
}
