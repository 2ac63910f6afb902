// The mouse cursor, the video request and a whole menu frame as the
// application runs it: the engine's head chain, then the sprites that the
// GUI's chain links, with the cursor drawn last at the end of the frame.
#include "DisplayTestSupport.h"
#include "render/TextureDesc.h"
#include "tests/core/LogCapture.h"

using CursorVideoFrameTest = EngineFixture;

TEST_F(CursorVideoFrameTest, MouseMaterialIsTheMaterialsOwnRecord) {
  TestMaterial font({{8, 8}});
  font.record.stages[0].colourFlags = STAGEOP_MODULATE | STAGEARG_TEXTURE | STAGEARG_DIFFUSE;
  font.record.blendMode = BLEND_ALPHA;
  engine.SetDefaultShadingMode(0x85, 0x85);
  TestSprite* sprite = NewTestSprite();
  sprite->SetMaterial(&font.material);
  ASSERT_EQ(sprite->MaterialRecord().stages[0].colourFlags, 0x85u);

  engine.SetMouseMaterial(&font.material);
  EXPECT_EQ(engine.CursorRecord()->material, &font.record);
  EXPECT_EQ(font.record.stages[0].colourFlags, 17u);
  EXPECT_EQ(font.record.stages[0].alphaFlags, 17u);
  EXPECT_EQ(renderer.CursorMaterial().stages[0].colourFlags, 17u);
  EXPECT_EQ(renderer.CursorMaterial().blendMode, BLEND_ALPHA);
  // The sprite keeps the modes of its own copy.
  EXPECT_EQ(sprite->MaterialRecord().stages[0].colourFlags, 0x85u);

  LogCapture log;
  engine.SetMouseMaterial(nullptr);
  EXPECT_EQ(engine.CursorRecord()->material, &font.record);
  EXPECT_EQ(log.lines, 1);
}

TEST_F(CursorVideoFrameTest, MousePositionMovesTheCursorQuad) {
  const float x0 = renderer.CursorMesh().vertices ? reinterpret_cast<ScreenVertex*>(renderer.CursorMesh().vertices)[0].x : 0.0f;
  engine.SetMousePosition(10, 20);
  EXPECT_EQ(engine.CursorRecord()->x, 10);
  EXPECT_EQ(engine.CursorRecord()->y, 20);
  const auto* v = reinterpret_cast<ScreenVertex*>(renderer.CursorMesh().vertices);
  EXPECT_FLOAT_EQ(v[0].x, x0 + 10.0f);
  engine.SetMousePosition(10, 20);
  EXPECT_FLOAT_EQ(v[0].x, x0 + 10.0f);
  engine.ShowSystemCursor();
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"ShowCursor"});
}

TEST_F(CursorVideoFrameTest, VideoRequests) {
  TextureDesc texture;
  engine.VideoRecord()->position = 5.0;
  EXPECT_EQ(engine.OpenVideo(&texture, "Videos\\intro.avi"), 0);
  EXPECT_EQ(engine.VideoRecord()->texture, &texture);
  EXPECT_EQ(engine.VideoRecord()->position, 0.0);
  engine.PlayVideo();
  engine.StopVideo();
  renderer.videoEnded = false;
  EXPECT_EQ(engine.IsVideoEnded(), 0);
  renderer.videoEnded = true;
  EXPECT_EQ(engine.IsVideoEnded(), 1);
  EXPECT_EQ(engine.CloseVideo(), 0);
  EXPECT_EQ(engine.VideoRecord()->texture, nullptr);
  EXPECT_EQ(renderer.Calls(),
            (std::vector<std::string>{"OpenVideo Videos\\intro.avi", "PlayVideo", "StopVideo",
                                      "IsVideoEnded", "IsVideoEnded", "CloseVideo"}));

  // The name buffer holds 1023 characters and the terminating zero; a
  // longer name is refused and nothing is sent.
  renderer.ClearCalls();
  LogCapture log;
  const std::string longest(1023, 'v');
  engine.OpenVideo(&texture, longest.c_str());
  EXPECT_EQ(renderer.Calls().size(), 1u);
  EXPECT_EQ(engine.VideoRecord()->fileName, longest);
  renderer.ClearCalls();
  engine.OpenVideo(nullptr, std::string(1024, 'w').c_str());
  EXPECT_TRUE(renderer.Calls().empty());
  EXPECT_EQ(engine.VideoRecord()->fileName, longest);
  EXPECT_EQ(engine.VideoRecord()->texture, &texture);
  EXPECT_EQ(log.lines, 1);
  // A missing name opens "".
  engine.OpenVideo(&texture, nullptr);
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"OpenVideo "});
}

TEST_F(CursorVideoFrameTest, MenuFrameDrawsShownSpritesInChainOrderAndTheCursorLast) {
  TestMaterial sheet({{16, 16}, {32, 8}});
  engine.SetMouseMaterial(&sheet.material);
  TestSprite* first = NewTestSprite("first");
  TestSprite* hidden = NewTestSprite("hidden");
  TestSprite* last = NewTestSprite("last");
  TestSprite* bare = NewTestSprite("bare");
  for (TestSprite* s : {first, hidden, last}) s->SetMaterial(&sheet.material);
  last->SetBlendingMode(BLEND_ADD);
  hidden->SetBlendingMode(BLEND_MODULATE);
  for (TestSprite* s : {first, hidden, last, bare}) s->SetArea(0);
  engine.Update();

  // The GUI links the sprites of its shown containers with call records and
  // leaves a hidden container's record at op 0.
  GraphicCommand gui[4] = {{GC_Call, first->DisplayList(), &gui[1]},
                           {0, hidden->DisplayList(), &gui[2]},
                           {GC_Call, last->DisplayList(), &gui[3]},
                           {GC_Call, bare->DisplayList(), nullptr}};
  renderer.ClearCalls();
  renderer.Command(GC_ClearZ);
  renderer.Command(GC_BeginFrame);
  renderer.Execute(engine.HeadChain());
  renderer.Execute(gui);
  renderer.Command(GC_EndFrame);

  const std::vector<std::string>& calls = renderer.Calls();
  std::vector<std::string> draws;
  for (const std::string& line : calls)
    if (line.rfind("ApplyMaterial", 0) == 0 || line.rfind("DrawMesh", 0) == 0 ||
        line.rfind("BeginFrame", 0) == 0 || line.rfind("EndFrame", 0) == 0 ||
        line.rfind("SetViewport", 0) == 0)
      draws.push_back(line);
  EXPECT_EQ(draws, (std::vector<std::string>{
                       "BeginFrame", "SetViewport 0 0 800 600 0 1",
                       "ApplyMaterial blend 4 cull 1 stages 0",
                       "DrawMesh list indexed 2 faces stride 28",
                       "ApplyMaterial blend 2 cull 1 stages 0",
                       "DrawMesh list indexed 2 faces stride 28",
                       // the sprite without material draws with what is applied
                       "DrawMesh list indexed 2 faces stride 28",
                       // the cursor
                       "ApplyMaterial blend 4 cull 1 stages 0",
                       "DrawMesh list indexed 2 faces stride 28", "EndFrame"}));
  // The fill and cull states the sprites set reached the device once each.
  EXPECT_EQ(LinesWith("SetCullMode").size(), 1u);
  EXPECT_TRUE(LinesWith("SetFillMode").empty());
}
