// Particle effects: births at a steady rate into a fixed pool, ageing and
// death, the fall of rain and the drift of dust over fixed steps against
// hand-worked values, quads packed for one draw, the draw chain as the
// renderer sees it, and runs that repeat exactly for a seeded generator.
//
// The generator seeded with 1 draws 41, 18467, 6334, 26500, 19169, 15724,
// 11478, 29358, 26962, 24464: the hand-worked values below start from these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "platform/CrtRandom.h"
#include "race/RainEmitter.h"
#include "race/SmokeEmitter.h"
#include "render/RecordingGraphic.h"
#include "scene/Projection.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/PictureFiles.h"

namespace {

constexpr float kTol = 1e-5f;

void ExpectVector(const Vector3& v, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void ExpectVertex(const ParticleVertex& v, const Vector3& p, float tol = kTol) {
  EXPECT_NEAR(v.x, p.x, tol);
  EXPECT_NEAR(v.y, p.y, tol);
  EXPECT_NEAR(v.z, p.z, tol);
}

struct ParticleTest : testing::Test {
  platform::CrtRandom random{1};
  Projection view;
  Matrix4 horse;

  ParticleTest() {
    // A 90-degree lens (cot 1), near plane 1; the camera at (5, 2, 7)
    // looking along +z with +x to its right.
    view.Set(90.0f, 1.0f, 1.0f, 1000.0f);
    view.camera.SetRow(3, Vector3(5.0f, 2.0f, 7.0f));
    horse.SetRow(3, Vector3(10.0f, 0.0f, 20.0f));
  }

  void Follow(ParticleEmitter& emitter) {
    emitter.SetRandom(random);
    emitter.SetCamera(&view);
  }
};

}  // namespace

TEST_F(ParticleTest, FreshPoolIsDeadWithItsQuadLayout) {
  SmokeEmitter smoke(nullptr, nullptr, nullptr);
  RainEmitter rain(nullptr, nullptr, nullptr);
  EXPECT_EQ(smoke.Capacity(), 20u);
  EXPECT_EQ(rain.Capacity(), 300u);
  EXPECT_FLOAT_EQ(smoke.Period(), 0.05f);
  EXPECT_FLOAT_EQ(rain.Period(), 0.001f);
  EXPECT_FLOAT_EQ(smoke.Rate(), 1.0f);
  ExpectVector(rain.Up(), 0.0f, 1.0f, 0.0f);
  for (ParticleEmitter* e : {static_cast<ParticleEmitter*>(&smoke), static_cast<ParticleEmitter*>(&rain)}) {
    EXPECT_EQ(e->Mesh().vertexCount, static_cast<int32_t>(4 * e->Capacity()));
    EXPECT_EQ(e->Mesh().faceCount, 0);  // nothing to draw yet
    for (uint32_t q = 0; q < e->Capacity(); ++q) {
      SCOPED_TRACE(q);
      EXPECT_EQ(e->Particles()[q].alive, 0);
      const uint16_t* i = e->Indices() + 6 * q;
      const uint16_t f = static_cast<uint16_t>(4 * q);
      EXPECT_EQ(std::vector<uint16_t>(i, i + 6),
                (std::vector<uint16_t>{f, uint16_t(f + 1), uint16_t(f + 2), uint16_t(f + 2), uint16_t(f + 1),
                                       uint16_t(f + 3)}));
      const ParticleVertex* v = e->Vertices() + 4 * q;
      const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(v[c].colour, 0xFFFFFFFFu);
        EXPECT_EQ(v[c].u, uv[c][0]);
        EXPECT_EQ(v[c].v, uv[c][1]);
      }
    }
  }
}

TEST_F(ParticleTest, MaterialTextureAndChainRecords) {
  SmokeEmitter smoke(nullptr, "Textures/FX/smoke64.tga", nullptr);
  const MaterialDesc& m = smoke.Material();
  EXPECT_EQ(m.stageCount, 1);
  EXPECT_EQ(m.stages[0].colourFlags, 0x85u);
  EXPECT_EQ(m.stages[0].alphaFlags, 0x85u);
  EXPECT_EQ(m.stages[0].samplerFlags, 0x40u);
  EXPECT_EQ(m.stages[0].texture, &smoke.Texture().slot);
  EXPECT_EQ(m.blendMode, 8);
  EXPECT_EQ(m.depth.mode, 2);
  EXPECT_EQ(m.flags, 0x20u);
  EXPECT_EQ(m.alphaRef, 5u);
  const TextureDesc& t = smoke.Texture();
  EXPECT_EQ(t.format, 16);
  EXPECT_EQ(t.layerCount, 1);
  EXPECT_STREQ(t.names[0], "Textures/FX/smoke64.tga");
  EXPECT_EQ(smoke.VertexShader().vertexFormat, 0x142u);

  const int32_t ops[5] = {48, 84, 30, 58, 77};
  const GraphicCommand* c = smoke.DrawChain();
  for (int i = 0; i < 5; ++i, c = c->next) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->op, ops[i]);
  }
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(smoke.DrawChain()->data), 4);
  EXPECT_EQ(smoke.DrawChain()->next->next->next->data, &smoke.Material());
}

TEST_F(ParticleTest, EmissionAtRateOneAndPeriodFiveHundredths) {
  // 0.12 s holds two whole periods of 0.05 s: two births, 0.02 s left over.
  SmokeEmitter smoke(nullptr, nullptr, nullptr);
  Follow(smoke);
  smoke.SetFollowMatrix(&horse);
  EXPECT_EQ(smoke.Update(0.12f), 2u);
  EXPECT_NEAR(smoke.Accumulator(), 0.02f, kTol);
  EXPECT_FLOAT_EQ(smoke.LastDt(), 0.12f);
  EXPECT_EQ(smoke.Mesh().faceCount, 4);
  EXPECT_EQ(smoke.Particles()[2].alive, 0);

  // Born around the horse, then moved by the same update's 0.12 s: the
  // sideways speed damped by 6%, the size grown by 0.12.
  const Particle& a = smoke.Particles()[0];
  ExpectVector(a.position, 9.5709031f, 0.06f, 20.0827634f);
  ExpectVector(a.velocity, 0.5804321f, 0.5f, 0.1598175f);
  EXPECT_NEAR(a.size, 0.2831965f, kTol);
  EXPECT_NEAR(a.life, 0.88f, kTol);
  const Particle& b = smoke.Particles()[1];
  ExpectVector(b.position, 10.0527058f, 0.06f, 19.9059255f);
  ExpectVector(b.velocity, 0.6069393f, 0.5f, 0.4636171f);
  EXPECT_NEAR(b.size, 0.3675155f, kTol);

  // A rate of 2 halves the interval: 0.03 + 0.02 left = 0.05 gives one
  // birth; the exact interval left over waits (it must be exceeded).
  smoke.SetRate(2.0f);
  smoke.Update(0.03f);
  EXPECT_EQ(smoke.LiveCount(), 3u);
  EXPECT_NEAR(smoke.Accumulator(), 0.025f, kTol);
  smoke.Update(0.001f);
  EXPECT_EQ(smoke.LiveCount(), 4u);
}

TEST_F(ParticleTest, DustDriftsAndGrowsOverFixedSteps) {
  SmokeEmitter smoke(nullptr, nullptr, nullptr);
  Follow(smoke);
  smoke.SetRate(0.0f);  // no births: one puff placed by hand
  Particle& p = smoke.Particles()[3];
  p.alive = 1;
  p.life = 1.0f;
  p.size = 0.3f;
  p.position = Vector3(0.0f, 0.0f, 0.0f);
  p.velocity = Vector3(1.0f, 0.5f, -2.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(smoke.Update(0.1f), 1u);
  // Each step keeps 95% of the sideways speed, then moves.
  ExpectVector(p.velocity, 0.857375f, 0.5f, -1.71475f);
  ExpectVector(p.position, 0.095f + 0.09025f + 0.0857375f, 0.15f, -(0.19f + 0.1805f + 0.171475f));
  EXPECT_NEAR(p.size, 0.6f, kTol);
  EXPECT_NEAR(p.life, 0.7f, kTol);
  // Packed into quad 0 although it lives in slot 3.
  EXPECT_EQ(smoke.LiveCount(), 1u);
  EXPECT_EQ(smoke.Mesh().faceCount, 2);

  // Seven more steps end its life (a puff with no time left dies).
  for (int i = 0; i < 6; ++i) smoke.Update(0.1f);
  EXPECT_EQ(smoke.LiveCount(), 1u);
  EXPECT_EQ(smoke.Update(0.2f), 0u);
  EXPECT_EQ(p.alive, 0);
  EXPECT_EQ(smoke.Mesh().faceCount, 0);
}

TEST_F(ParticleTest, PuffFacesTheCameraAndFadesOverItsLife) {
  SmokeEmitter smoke(nullptr, nullptr, nullptr);
  struct Case {
    float life;
    uint32_t alpha;
  } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {0.001f, 1}};
  for (const Case& c : cases) EXPECT_EQ(smoke.PuffColour(c.life), (c.alpha << 24) | 0x7C725Au) << c.life;
  smoke.SetDustColour(0xFF444D31u);  // the alpha byte is not taken
  EXPECT_EQ(smoke.PuffColour(0.5f), 0x80444D31u);

  // A camera turned a quarter about Y: its right is -z, its up +y.
  Matrix4 turned;
  turned.SetRotation(1, 1.5707964f);
  view.camera = turned;
  Follow(smoke);
  smoke.SetRate(0.0f);
  Particle& p = smoke.Particles()[0];
  p.alive = 1;
  p.life = 0.6f;
  p.size = 0.5f;
  p.position = Vector3(1.0f, 2.0f, 3.0f);
  p.velocity = Vector3();
  smoke.Update(0.1f);  // half its life left: alpha 128; size 0.6
  const Vector3 right = turned.Row(0);
  const Vector3 up = turned.Row(1);
  ExpectVector(smoke.Side(), right.x, right.y, right.z);
  const ParticleVertex* v = smoke.Vertices();
  const Vector3 centre(1.0f, 2.0f, 3.0f);
  ExpectVertex(v[0], centre - right * 0.6f - up * 0.6f);
  ExpectVertex(v[1], centre - right * 0.6f + up * 0.6f);
  ExpectVertex(v[2], centre + right * 0.6f - up * 0.6f);
  ExpectVertex(v[3], centre + right * 0.6f + up * 0.6f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, 0x80444D31u);
  EXPECT_NEAR(v[2].z, 3.0f - 0.6f, kTol);  // right is -z
}

TEST_F(ParticleTest, FullPoolSkipsBirthsUntilOneDies) {
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Particle test block");
  SmokeEmitter smoke(&block, nullptr, nullptr);
  Follow(smoke);
  smoke.SetFollowMatrix(&horse);
  const int32_t chunks = block.UsedChunkCount();

  // 200 periods in one step: the pool fills, the rest pass without births.
  smoke.SetPeriod(0.00005f);
  EXPECT_EQ(smoke.Update(0.01f), 20u);
  EXPECT_GT(smoke.Accumulator(), 0.0f);
  EXPECT_LE(smoke.Accumulator(), 0.00005f);
  EXPECT_EQ(smoke.Update(0.01f), 20u);

  // One puff about to die: it goes this update, and its slot is the first
  // one the next update's births take (one birth only, the others live).
  Particle* pool = smoke.Particles();
  pool[7].life = 0.005f;
  const uint32_t state = random.State();  // the generator moves only with births
  EXPECT_EQ(smoke.Update(0.01f), 19u);
  EXPECT_EQ(random.State(), state);
  EXPECT_EQ(pool[7].alive, 0);
  EXPECT_EQ(smoke.Update(0.01f), 20u);
  EXPECT_EQ(pool[7].alive, 1);
  EXPECT_NEAR(pool[7].life, 1.0f - 0.01f, kTol);
  EXPECT_NE(random.State(), state);

  // A very long frame still ends, with the pool at its cap and nothing new
  // allocated.
  smoke.Update(1.0e6f);
  EXPECT_EQ(smoke.Update(0.001f), 20u);
  EXPECT_EQ(block.UsedChunkCount(), chunks);
}

TEST_F(ParticleTest, RainPoolStaysAtItsCap) {
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Particle test block");
  RainEmitter rain(&block, nullptr, nullptr);
  Follow(rain);
  const int32_t chunks = block.UsedChunkCount();
  rain.SetRate(50.0f);  // 50 000 drops a second, 300 at most alive
  for (int i = 0; i < 100; ++i) ASSERT_LE(rain.Update(0.02f), 300u);
  EXPECT_EQ(rain.LiveCount(), 300u);
  EXPECT_EQ(rain.Mesh().faceCount, 600);
  EXPECT_EQ(block.UsedChunkCount(), chunks);
}

TEST_F(ParticleTest, RainFallsStraightDownWithoutWind) {
  RainEmitter rain(nullptr, nullptr, nullptr);
  Follow(rain);
  // One birth in 0.0015 s; 0.0005 s left over.
  EXPECT_EQ(rain.Update(0.0015f), 1u);
  EXPECT_NEAR(rain.Accumulator(), 0.0005f, kTol);
  // The chain draws at the camera; forward +z, side +x.
  ExpectVector(rain.WorldMatrix().Row(3), 5.0f, 2.0f, 7.0f);
  ExpectVector(rain.Forward(), 0.0f, 0.0f, 1.0f);
  ExpectVector(rain.Side(), 1.0f, 0.0f, 0.0f);

  Particle& drop = rain.Particles()[0];
  EXPECT_NEAR(drop.size, 0.0531965f, kTol);
  EXPECT_EQ(drop.tilt, 0.0f);
  ExpectVector(drop.velocity, 0.0f, -10.0f, 0.0f);
  // Born 0.0125 ahead and 0.763 across at height 1, then fell 0.015.
  ExpectVector(drop.position, 0.7630238f, 0.985f, 0.0125126f);

  rain.SetRate(0.0f);
  for (int i = 0; i < 3; ++i) rain.Update(0.02f);
  EXPECT_NEAR(drop.position.y, 0.985f - 0.6f, kTol);
  EXPECT_NEAR(drop.life, 0.3f - 0.0015f - 0.06f, kTol);

  // A streak 0.006 wide and 2 x size high.
  const ParticleVertex* v = rain.Vertices();
  const Vector3 p = drop.position;
  const float s = drop.size;
  ExpectVertex(v[0], Vector3(p.x - 0.003f, p.y - s, p.z));
  ExpectVertex(v[1], Vector3(p.x - 0.003f, p.y + s, p.z));
  ExpectVertex(v[2], Vector3(p.x + 0.003f, p.y - s, p.z));
  ExpectVertex(v[3], Vector3(p.x + 0.003f, p.y + s, p.z));

  // The drop's 0.3 s run out.
  for (int i = 0; i < 12; ++i) rain.Update(0.02f);
  EXPECT_EQ(rain.LiveCount(), 0u);
}

TEST_F(ParticleTest, WindPushesDropsTheOtherWaySmallOnesMore) {
  RainEmitter rain(nullptr, nullptr, nullptr);
  Follow(rain);
  const Vector3 wind(2.0f, 0.0f, 0.0f);
  rain.SetWind(&wind);
  EXPECT_EQ(rain.Update(0.0025f), 2u);
  ExpectVector(rain.NormalizedWind(), 1.0f, 0.0f, 0.0f);

  // Drop 0: size 0.0532, speed spread 1.1235; drop 1: size 0.0720, 1.1584.
  const Particle& small = rain.Particles()[0];
  const Particle& large = rain.Particles()[1];
  ExpectVector(small.velocity, -6.2644038f, -7.7946934f, 0.0f);
  ExpectVector(large.velocity, -5.6753455f, -8.2334958f, 0.0f);
  EXPECT_NEAR(std::sqrt(small.velocity.Dot(small.velocity)), 10.0f, kTol);
  EXPECT_GT(-small.velocity.x / -small.velocity.y, -large.velocity.x / -large.velocity.y);
  // Slanted: the tilt is the drop's horizontal lean times its size, signed
  // by forward x wind against up (+1 here).
  EXPECT_NEAR(small.tilt, 0.0333244f, kTol);
  EXPECT_NEAR(large.tilt, 0.0408823f, kTol);
  // Drop 0 has moved 0.0025 s, drop 1 0.0025 s too (both born this update).
  ExpectVector(small.position, 0.7630238f - 6.2644038f * 0.0025f, 1.0f - 7.7946934f * 0.0025f, 0.0125126f,
               2e-5f);

  // Its streak leans with the tilt: top corners shifted +tilt, bottom -tilt.
  const ParticleVertex* v = rain.Vertices();
  const Vector3 p = small.position;
  const float s = small.size, t = small.tilt;
  ExpectVertex(v[0], Vector3(p.x - t - 0.003f, p.y - s, p.z));
  ExpectVertex(v[1], Vector3(p.x + t - 0.003f, p.y + s, p.z));
  ExpectVertex(v[2], Vector3(p.x + 0.003f - t, p.y - s, p.z));
  ExpectVertex(v[3], Vector3(p.x + t + 0.003f, p.y + s, p.z));

  // A wind that dies keeps its last direction; drops then fall straight.
  const Vector3 calm;
  rain.SetWind(&calm);
  rain.SetPeriod(0.002f);
  rain.Update(0.0025f);
  ExpectVector(rain.NormalizedWind(), 1.0f, 0.0f, 0.0f);
  ExpectVector(rain.Particles()[2].velocity, 0.0f, -10.0f, 0.0f);
  EXPECT_EQ(rain.Particles()[2].tilt, 0.0f);
}

TEST_F(ParticleTest, RainLaysDropsAlongTheLevelledHeading) {
  // A camera looking down at 37 degrees and along -x: forward (-0.8, -0.6, 0)
  // levels to (-1, 0, 0), and side = up x forward = (0, 0, 1).
  view.camera.SetRow(0, Vector3(0.0f, 0.0f, 1.0f));
  view.camera.SetRow(1, Vector3(-0.6f, 0.8f, 0.0f));
  view.camera.SetRow(2, Vector3(-0.8f, -0.6f, 0.0f));
  RainEmitter rain(nullptr, nullptr, nullptr);
  Follow(rain);
  rain.SetRate(0.5f);  // one drop every 0.002 s
  EXPECT_EQ(rain.Update(0.003f), 1u);
  ExpectVector(rain.Forward(), -1.0f, 0.0f, 0.0f);
  ExpectVector(rain.Side(), 0.0f, 0.0f, 1.0f);
  ExpectVector(rain.Particles()[0].position, -0.0125126f, 1.0f - 0.03f, 0.7630238f);
}

TEST_F(ParticleTest, DrawChainAsTheRendererSeesIt) {
  ScratchDir dir;
  const std::string file = dir / "smoke64.tga";
  WriteWholeFile(file, TgaFilled(4, 4, 0x80FFFFFFu));
  RecordingGraphic renderer;
  {
    SmokeEmitter smoke(nullptr, file.c_str(), &renderer);
    // Set-up loads the texture at once; shader and mesh stay in memory.
    EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"CreateTexture 0 4x4", "UploadTexture 0"}));
    EXPECT_EQ(smoke.Texture().slot, 0);
    EXPECT_EQ(smoke.Mesh().slot, -1);
    EXPECT_EQ(smoke.VertexShader().handle, 0x142u);

    Follow(smoke);
    smoke.SetFollowMatrix(&horse);
    renderer.ClearCalls();
    renderer.Execute(smoke.DrawChain());  // nothing alive: no draw
    const std::vector<std::string> head = {"SetCullMode 4", "DefineLights 1 count 0", "SetWorld 0 0 0"};
    std::vector<std::string> calls = renderer.Calls();
    ASSERT_GE(calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), head);
    EXPECT_EQ(calls[3], "ApplyMaterial blend 8 cull 1 stages 1");
    for (const std::string& line : calls) EXPECT_EQ(line.rfind("DrawMesh", 0), std::string::npos) << line;

    smoke.Update(0.16f);  // three puffs
    renderer.ClearCalls();
    renderer.Execute(smoke.DrawChain());
    // Cull mode and lights are cached now; the world matrix, the material
    // (which the device compares itself) and the draw of the 3 live quads.
    EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"SetWorld 0 0 0", "ApplyMaterial blend 8 cull 1 stages 1",
                                                          "DrawMesh list indexed 6 faces stride 24"}));
    renderer.ClearCalls();
  }
  // The emitter gives its texture back.
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"ReleaseTexture 0"});
}

TEST_F(ParticleTest, SameSeedSameEffectOtherSeedAnother) {
  struct Run {
    std::vector<ParticleVertex> smoke;
    std::vector<ParticleVertex> rain;
  };
  auto run = [this](uint32_t seed) {
    platform::CrtRandom generator(seed);
    const Vector3 wind(0.7f, 0.0f, -1.3f);
    Matrix4 moving = horse;
    RainEmitter rain(nullptr, nullptr, nullptr);
    SmokeEmitter smoke(nullptr, nullptr, nullptr);
    rain.SetRandom(generator);
    smoke.SetRandom(generator);
    rain.SetCamera(&view);
    smoke.SetCamera(&view);
    rain.SetWind(&wind);
    smoke.SetFollowMatrix(&moving);
    rain.SetRate(0.3f);
    for (int i = 0; i < 120; ++i) {
      moving.m[3][2] += 0.3f;
      smoke.SetPeriod(std::max(0.01f, 1.0f / (15.0f + 0.0001f)));
      smoke.SetSizeFactor(15.0f * 0.01f + 0.05f);
      rain.Update(1.0f / 60.0f);
      smoke.Update(1.0f / 60.0f);
    }
    Run r;
    r.smoke.assign(smoke.Vertices(), smoke.Vertices() + 4 * smoke.LiveCount());
    r.rain.assign(rain.Vertices(), rain.Vertices() + 4 * rain.LiveCount());
    return r;
  };
  const Run a = run(99), b = run(99), c = run(100);
  ASSERT_FALSE(a.smoke.empty());
  ASSERT_FALSE(a.rain.empty());
  ASSERT_EQ(a.smoke.size(), b.smoke.size());
  ASSERT_EQ(a.rain.size(), b.rain.size());
  EXPECT_EQ(std::memcmp(a.smoke.data(), b.smoke.data(), a.smoke.size() * sizeof(ParticleVertex)), 0);
  EXPECT_EQ(std::memcmp(a.rain.data(), b.rain.data(), a.rain.size() * sizeof(ParticleVertex)), 0);
  ASSERT_EQ(a.rain.size(), c.rain.size());
  EXPECT_NE(std::memcmp(a.rain.data(), c.rain.data(), a.rain.size() * sizeof(ParticleVertex)), 0);
}

TEST_F(ParticleTest, EffectsNeverTouchTheGamesGenerator) {
  platform::CrtSrand(4321);
  const uint32_t state = platform::ProcessRandom().State();
  RainEmitter rain(nullptr, nullptr, nullptr);  // default: the visual generator
  rain.SetCamera(&view);
  rain.Update(0.05f);
  EXPECT_GT(rain.LiveCount(), 0u);
  EXPECT_EQ(platform::ProcessRandom().State(), state);
}

TEST_F(ParticleTest, MissingInputsGiveNoBirthsAndNoHang) {
  // No camera: no drops (they are laid out from the camera's lens).
  RainEmitter rain(nullptr, nullptr, nullptr);
  rain.SetRandom(random);
  EXPECT_EQ(rain.Update(0.05f), 0u);
  EXPECT_LE(rain.Accumulator(), 0.001f);
  // No horse to follow: no puffs.
  SmokeEmitter smoke(nullptr, nullptr, nullptr);
  Follow(smoke);
  EXPECT_EQ(smoke.Update(1.0f), 0u);
  smoke.SetFollowMatrix(&horse);
  // A zero or negative rate gives no births and ends.
  for (float rate : {0.0f, -1.0f}) {
    smoke.SetRate(rate);
    EXPECT_EQ(smoke.Update(0.5f), 0u) << rate;
  }
  // A NaN step counts as none and leaves the emitter working.
  SmokeEmitter fresh(nullptr, nullptr, nullptr);
  Follow(fresh);
  fresh.SetFollowMatrix(&horse);
  EXPECT_EQ(fresh.Update(std::nanf("")), 0u);
  EXPECT_EQ(fresh.Accumulator(), 0.0f);
  EXPECT_EQ(fresh.Update(0.06f), 1u);
}
