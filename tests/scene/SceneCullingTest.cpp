// Frustum culling of spheres against a projection's planes, the scene
// block that links what is in view behind its projection, the choice of
// level of detail by projected size, frame stepping, and the animation
// controller's time, drawing and level choice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SceneObjectFixtures.h"
#include "scene/AnimationController.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/Projection.h"
#include "scene/RenderElement.h"
#include "scene/SceneBlock.h"
#include "scene/SceneObject.h"

namespace {

using Calls = std::vector<std::string>;

// A 90-degree lens with aspect 1: the side planes are x = +-z, the top and
// bottom planes y = +-z; near 1, far 100; the camera at the origin looking
// along +z.
Projection SquareLens() {
  Projection p;
  p.Set(90.0f, 1.0f, 1.0f, 100.0f);
  return p;
}

TEST(FrustumCulling, SpheresInOutAndCrossing) {
  struct Case {
    Vector3 centre;
    float radius;
    bool visible;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0, 50}, 1, true, "ahead"},
      {{0, 0, -5}, 1, false, "behind"},
      {{0, 0, 0.5f}, 0.5f, true, "touching the near plane"},
      {{0, 0, 0.4f}, 0.5f, false, "before the near plane"},
      {{0, 0, 100.5f}, 0.5f, true, "touching the far plane"},
      {{0, 0, 101}, 0.5f, false, "past the far plane"},
      {{0, 0, 150}, 60, true, "crossing the far plane"},
      {{-60, 0, 50}, 1, false, "left"},
      {{-50.5f, 0, 50}, 1, true, "crossing the left plane"},
      {{60, 0, 50}, 1, false, "right"},
      {{50.5f, 0, 50}, 1, true, "crossing the right plane"},
      {{0, 60, 50}, 1, false, "above"},
      {{0, 50.5f, 50}, 1, true, "crossing the top plane"},
      {{0, -60, 50}, 1, false, "below"},
      {{0, -50.5f, 50}, 1, true, "crossing the bottom plane"},
      {{0, 0, 0}, 5, true, "around the eye"},
      {{300, 0, 50}, 150, false, "large but wholly right"},
      {{300, 0, 50}, 200, true, "large and reaching into view"},
  };
  const Projection p = SquareLens();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector3 view;
    EXPECT_EQ(p.TestSphere(c.centre, c.radius, &view), c.visible);
    EXPECT_EQ(view.z, c.centre.z);
  }

  // The centre goes through the view matrix: a camera moved back by 10.
  Projection moved = SquareLens();
  moved.view.m[3][2] = 10.0f;
  Vector3 view;
  EXPECT_TRUE(moved.TestSphere(Vector3(0, 0, -5), 1, &view));
  EXPECT_EQ(view.z, 5.0f);
  EXPECT_FALSE(moved.TestSphere(Vector3(0, 0, 95), 1));
}

// The culling test's further outputs: a distance limit short of the far
// plane, the squared distance from the eye and the projected size.
TEST(Frustum, SizeDistanceAndLimit) {
  const Projection p = SquareLens();
  float size = -1.0f;
  float squared = -1.0f;
  const float limit = 40.0f;
  // Within the limit: the size is cot x radius over the depth.
  EXPECT_TRUE(p.TestSphere(Vector3(3, 4, 20), 2.0f, &size, &squared, &limit));
  EXPECT_FLOAT_EQ(size, p.cot * 2.0f / 20.0f);
  EXPECT_FLOAT_EQ(squared, 9.0f + 16.0f + 400.0f);
  // Past the limit (but inside the far plane) the sphere is out, and the
  // outputs are left alone.
  size = squared = -1.0f;
  EXPECT_FALSE(p.TestSphere(Vector3(0, 0, 45), 2.0f, &size, &squared, &limit));
  EXPECT_TRUE(p.TestSphere(Vector3(0, 0, 45), 2.0f, &size, &squared, nullptr));
  EXPECT_TRUE(p.TestSphere(Vector3(0, 0, 41), 2.0f, nullptr, nullptr, &limit));
  // Within one unit of the eye plane the size is cot x radius.
  EXPECT_TRUE(p.TestSphere(Vector3(0, 0, 0.5f), 1.0f, &size, nullptr, nullptr));
  EXPECT_FLOAT_EQ(size, p.cot);
}

TEST(LevelChoice, ProjectedSizeChoosesTheLevel) {
  struct Case {
    float viewZ, radius, cot;
    int32_t levels, bias, expected;
    const char* what;
  };
  const Case cases[] = {
      {10, 2, 1, 1, 0, 0, "one level"},
      {10, 2, 1, 2, 0, 0, "size 0.2 of two levels: 1 / 1.6 truncated"},
      {10, 0.4f, 1, 2, 0, 1, "size 0.04: the coarsest"},
      {10, 0.5f, 1, 2, 0, 1, "size exactly 0.05: the coarsest"},
      {-10, 2, 1, 2, 0, 0, "the depth's magnitude counts"},
      {10, 1, 1, 4, 0, 1, "size 0.1 of four levels: 3 / 1.6"},
      {10, 0.6f, 1, 4, 0, 3, "size 0.06 of four levels: 3 / 0.96, at most the last"},
      {10, 10, 1, 4, 0, 0, "size 1"},
      {10, 1, 1, 4, 5, 3, "bias past the last level"},
      {10, 1, 1, 4, -3, 0, "bias below the first"},
      {10, 1, 1, 4, 1, 2, "bias of one"},
      {0.5f, 0.04f, 1, 4, 0, 3, "depth below 1 takes the radius alone"},
      {20, 1, 2, 4, 0, 1, "the lens scales the size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnimationController::ChooseLevel(c.viewZ, c.radius, c.cot, c.levels, c.bias), c.expected);
  }
}

TEST(FrameStepping, TimeToFrame) {
  struct Case {
    float time, rate;
    int32_t count, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.1f, 24, 3, 2},    // 2.4 truncated
      {0.125f, 24, 3, 0},  // 3 wraps to 0
      {0, 24, 3, 0},       {0.05f, 24, 3, 1},   {1.0f, 25, 1, 0},
      {-0.05f, 24, 3, 2},  // -1.2 truncates to -1, one back from 0
      {nan, 24, 3, 0},     {inf, 24, 3, 0},     {5, 0, 3, 0},
      {5, 24, 0, 0},       {1e30f, 24, 3, -1},  // huge: some frame of the three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const int32_t frame = ModuleInstance::FrameIndex(c.time, c.rate, c.count);
    if (c.expected >= 0) {
      EXPECT_EQ(frame, c.expected);
    } else {
      EXPECT_GE(frame, 0);
      EXPECT_LT(frame, c.count);
    }
  }
}

struct SceneCulling : testing::Test {
  ScratchDir dir;
  CapsRecordingGraphic renderer;

  std::string Write(const SceneSpec& spec, const std::string& name = "scene.msh") {
    WriteWholeFile(dir / name, WriteScene(spec));
    return dir / name;
  }
  Calls Run(GraphicCommand* chain) {
    renderer.ClearCalls();
    renderer.Execute(chain);
    return renderer.Calls();
  }
};

// n triangles side by side.
ItemGeometry Strip(int n) {
  ItemGeometry g;
  for (int i = 0; i < n; ++i) {
    const ItemGeometry t = Triangle(static_cast<float>(i));
    g.positions.insert(g.positions.end(), t.positions.begin(), t.positions.end());
  }
  return g;
}

TEST_F(SceneCulling, FramesOfAFrameModule) {
  // Three frames of one, two and three triangles at 24 frames per second.
  ModuleSpec module;
  module.frames = {{Strip(1)}, {Strip(2)}, {Strip(3)}};
  module.materials = {0};
  LevelSpec level;
  level.frameVectors = {Vector3(), Vector3(), Vector3()};
  level.modules = {module};
  SceneSpec spec;
  spec.animations = {AnimationSpec{"a", 0.125f, {level}, {}}};
  const std::string file = Write(spec);
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  ModuleInstance* m = object.Animation(0)->Level(0)->Module(0);
  const struct {
    float time;
    int32_t frame;
  } steps[] = {{0.1f, 2}, {0.125f, 0}, {0.05f, 1}, {0.0f, 0}};
  for (const auto& step : steps) {
    object.Animate(step.time);
    EXPECT_EQ(m->DrawBlock()[4].data, m->Element(step.frame, 0)->DrawChain()) << step.time;
  }
  object.Animate(0.1f);
  const Calls calls = Run(object.Animation(0)->Level(0)->DrawBlock());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawMesh list indexed 3 faces stride 24"), calls.end());
}

// Animations of one level each, placed at the given points, one triangle.
SceneSpec PlacedAnimations(std::initializer_list<Vector3> places) {
  SceneSpec spec;
  for (const Vector3& place : places) {
    ModuleSpec module;
    module.frames = {{Triangle()}};
    module.materials = {0};
    LevelSpec level;
    level.frameVectors = {place};
    level.modules = {module};
    spec.animations.push_back(AnimationSpec{"a", 0.0f, {level}, {}});
  }
  return spec;
}

TEST_F(SceneCulling, SceneBlockLinksWhatIsInView) {
  const std::string file = Write(PlacedAnimations({{0, 0, 10}, {0, 0, -10}, {0, 0, 500}}));
  SceneBlock block(file.c_str(), &renderer, 1, 3, 1, 72, 1);
  ASSERT_NE(block.Object(), nullptr);
  ASSERT_EQ(block.Object()->AnimationCount(), 3);
  Projection* projection = block.GetProjection();
  EXPECT_FLOAT_EQ(projection->projection.m[2][2], 1300.0f / 1299.0f);
  LodInstance* near = block.Object()->Animation(0)->Level(0);
  LodInstance* far = block.Object()->Animation(2)->Level(0);
  EXPECT_EQ(near->centre.z, 10.0f);

  GraphicCommand* last = block.Cull();
  EXPECT_EQ(last, far->GetTailCommand());
  EXPECT_EQ(projection->commands[2].next, near->DrawBlock());
  EXPECT_EQ(near->GetTailCommand()->next, far->DrawBlock());
  EXPECT_EQ(last->next, nullptr);
  Calls calls = Run(block.Chain());
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "SetProjection 0 0 -1.00077");
  EXPECT_EQ(calls[1], "SetView 0 0 0");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetWorld 0 0 10"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetWorld 0 0 500"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetWorld 0 0 -10"), 0);

  // Turned round, the camera sees only the one behind.
  projection->view.m[0][0] = -1.0f;
  projection->view.m[2][2] = -1.0f;
  last = block.Cull();
  EXPECT_EQ(last, block.Object()->Animation(1)->Level(0)->GetTailCommand());
  EXPECT_EQ(projection->commands[2].next, block.Object()->Animation(1)->Level(0)->DrawBlock());
  // Nothing in view: the chain ends at the projection's third record.
  projection->view.m[3][1] = 5000.0f;
  last = block.Cull();
  EXPECT_EQ(last, &projection->commands[2]);
  EXPECT_EQ(last->next, nullptr);
  calls = Run(block.Chain());
  EXPECT_EQ(calls.size(), 2u);
}

// One animation of two levels: the finest with a frame module of two frames
// (two triangles, then three), the coarse one with one triangle.
SceneSpec TwoLevels() {
  ModuleSpec fine;
  fine.frames = {{Strip(2)}, {Strip(3)}};
  fine.materials = {0};
  LevelSpec level0;
  level0.framesPerSecond = 10.0f;
  level0.frameVectors = {Vector3(), Vector3()};
  level0.modules = {fine};
  ModuleSpec coarse;
  coarse.frames = {{Strip(1)}};
  coarse.materials = {0};
  LevelSpec level1;
  level1.modules = {coarse};
  SceneSpec spec;
  spec.animations = {AnimationSpec{"walk", 2.0f, {level0, level1}, {}},
                     AnimationSpec{"trot", 0.5f, {level1}, {}},
                     AnimationSpec{"still", 0.0f, {level1}, {}},
                     AnimationSpec{"blink", 1e-7f, {level1}, {}}};
  return spec;
}

int DrawnFaces(const Calls& calls) {
  for (const std::string& line : calls)
    for (int n = 1; n <= 3; ++n)
      if (line == "DrawMesh list indexed " + std::to_string(n) + " faces stride 24") return n;
  return 0;
}

TEST_F(SceneCulling, ControllerDrawsTheChosenLevelAtItsTime) {
  const std::string file = Write(TwoLevels());
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  AnimationController controller(&object);
  const Projection lens = SquareLens();

  // Nothing is drawn before an animation is chosen.
  EXPECT_TRUE(Run(nullptr).empty());
  renderer.ClearCalls();
  controller.Render(&renderer, lens);
  EXPECT_TRUE(renderer.Calls().empty());

  // At 10 units the finest level's sphere (radius sqrt(3)) is large: level 0,
  // frame 1 at 0.15 s of 10 frames per second.
  controller.SetAnimation(0, 0.15f);
  controller.worldMatrix.m[3][2] = 10.0f;
  renderer.ClearCalls();
  controller.Render(&renderer, lens);
  Calls calls = renderer.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "SetWorld 0 0 10");
  EXPECT_EQ(controller.ChosenLevel(), 0);
  EXPECT_EQ(DrawnFaces(calls), 3);
  EXPECT_EQ(controller.SphereCentre().z, 10.0f);
  EXPECT_FLOAT_EQ(controller.SphereRadius(), std::sqrt(3.0f));

  // Far away the coarse level is drawn.
  controller.worldMatrix.m[3][2] = 60.0f;
  renderer.ClearCalls();
  controller.Render(&renderer, lens);
  EXPECT_EQ(controller.ChosenLevel(), 1);
  EXPECT_EQ(DrawnFaces(renderer.Calls()), 1);
  // At 20 units the size (0.087) is above the coarsest limit and the
  // quotient 1 / (0.087 x 8) truncates to level 1; a bias moves it, but not
  // below the finest.
  controller.worldMatrix.m[3][2] = 20.0f;
  controller.Render(&renderer, lens);
  EXPECT_EQ(controller.ChosenLevel(), 1);
  controller.levelBias = -4;
  controller.Render(&renderer, lens);
  EXPECT_EQ(controller.ChosenLevel(), 0);
  // The bias does not apply below the coarsest limit.
  controller.worldMatrix.m[3][2] = 60.0f;
  controller.Render(&renderer, lens);
  EXPECT_EQ(controller.ChosenLevel(), 1);
  controller.levelBias = 0;

  // Out of view nothing is drawn.
  controller.worldMatrix.m[3][2] = -60.0f;
  renderer.ClearCalls();
  controller.Render(&renderer, lens);
  EXPECT_TRUE(renderer.Calls().empty());
}

TEST_F(SceneCulling, ControllerTime) {
  const std::string file = Write(TwoLevels());
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  AnimationController c(&object);
  EXPECT_EQ(c.CurrentAnimation(), -1);
  EXPECT_EQ(c.Time(), -1.0f);

  struct Set {
    int32_t index;
    float time, expected;
  };
  const Set sets[] = {{0, 5.0f, 1.0f}, {0, 2.0f, 0.0f}, {0, 1.5f, 1.5f}, {0, -1.0f, -1.0f},
                      {1, 1.25f, 0.25f}, {2, 7.5f, 7.5f}};
  for (const Set& s : sets) {
    c.SetAnimation(s.index, s.time);
    EXPECT_EQ(c.CurrentAnimation(), s.index);
    EXPECT_FLOAT_EQ(c.Time(), s.expected) << s.index << " " << s.time;
  }

  struct Step {
    int32_t from;
    float start;
    int32_t next;
    float dt;
    int32_t current;
    float time;
    const char* what;
  };
  const Step steps[] = {
      {0, 1.5f, 1, 0.25f, 0, 1.75f, "within the duration"},
      {0, 1.5f, 1, 0.75f, 1, 0.25f, "past the end: wrapped, then the next"},
      {0, 1.5f, 1, 1.75f, 1, 0.25f, "wrapped by both durations"},
      {0, 1.5f, 2, 1.0f, 2, 0.5f, "into an animation of duration 0: unwrapped"},
      {2, 3.0f, 0, 100.0f, 2, 103.0f, "duration 0: the time just grows"},
      {1, 0.0f, 0, 0.5f, 0, 0.0f, "exactly at the end"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    c.SetAnimation(s.from, s.start);
    c.Advance(s.next, s.dt);
    EXPECT_EQ(c.CurrentAnimation(), s.current);
    EXPECT_FLOAT_EQ(c.Time(), s.time);
  }

  // Times far past a tiny duration wrap without stepping forever.
  c.SetAnimation(3, 1000.0f);
  EXPECT_GE(c.Time(), 0.0f);
  EXPECT_LT(c.Time(), 1e-7f);
  c.SetAnimation(0, 1e30f);
  EXPECT_GE(c.Time(), 0.0f);
  EXPECT_LT(c.Time(), 2.0f);

  // An index the object does not have selects nothing.
  LogCapture log;
  c.SetAnimation(9, 0.0f);
  EXPECT_EQ(c.CurrentAnimation(), -1);
  EXPECT_NE(log.text.find("no animation 9"), std::string::npos);
  c.SetAnimation(0, 1.5f);
  c.Advance(7, 1.0f);
  EXPECT_EQ(c.CurrentAnimation(), -1);
  renderer.ClearCalls();
  c.Render(&renderer, SquareLens());
  EXPECT_TRUE(renderer.Calls().empty());
}

}  // namespace
