// Command chains executed by the recording renderer: the walk, nested calls,
// matrices, viewport, cached states, lights, materials, shaders, meshes,
// the frame bracket and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/RecordingGraphic.h"
#include "tests/core/LogCapture.h"

namespace {

using Calls = std::vector<std::string>;

// Links records into a chain in the order given.
void Link(std::vector<GraphicCommand>& chain) {
  // Writing the bound as i + 1 < size avoids unsigned underflow on an empty chain. The last record
  // keeps its own next, so the walk ends there.
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
}

// Each test starts from a fresh RecordingGraphic. Cached states therefore begin at the renderer's
// start values, such as the viewport 0 0 640 480 and clipping 1.
struct CommandChainTest : testing::Test {
  RecordingGraphic renderer;
  // The chain is taken by value and linked inside this call, so the next pointers refer to this
  // copy, which lives until Execute returns. The calls are cleared first, so only this chain's
  // records come back.
  Calls Run(std::vector<GraphicCommand> chain) {
    Link(chain);
    renderer.ClearCalls();
    renderer.Execute(chain.data());
    return renderer.Calls();
  }
  // This sends one command through Command instead of walking a chain. Earlier records are cleared
  // first.
  Calls Send(int32_t op, void* data = nullptr) {
    renderer.ClearCalls();
    renderer.Command(op, data);
    return renderer.Calls();
  }
};

}  // namespace

TEST_F(CommandChainTest, OpsWithoutMeaningAreWalkedPast) {
  int32_t cull = CULL_NONE;
  std::vector<GraphicCommand> chain;
  // None of these ops records anything, even with a valid data pointer. The single SetCullMode
  // record at the end shows that the walk went past them all.
  for (int32_t op : {0, 93, -5, 1, 2, 10, 46, 47, 56, 28, 29, 1000})
    chain.push_back(GraphicCommand{op, &cull, nullptr});
  chain.push_back(GraphicCommand{GC_SetCullMode, &cull, nullptr});
  EXPECT_EQ(Run(chain), Calls{"SetCullMode 4"});
  // An empty chain does nothing.
  renderer.Execute(nullptr);
}

TEST_F(CommandChainTest, CallRunsANestedChainThenContinues) {
  int32_t fill = 2, cull = CULL_CW, bias = 3;
  std::vector<GraphicCommand> inner = {{GC_SetFillMode, &fill, nullptr},
                                       {GC_SetZBias, &bias, nullptr}};
  Link(inner);
  // A Call whose data is null runs nothing and the walk goes on. The second Call runs both of
  // inner's records before the outer chain resumes.
  EXPECT_EQ(Run({{GC_Call, nullptr, nullptr},
                 {GC_Call, inner.data(), nullptr},
                 {GC_SetCullMode, &cull, nullptr}}),
            (Calls{"SetFillMode 2", "SetZBias 3", "SetCullMode 2"}));

  // A chain that calls itself is cut off at the nesting limit.
  GraphicCommand loop{GC_Call, nullptr, nullptr};
  // The Call points at its own record, so each run recurses again. The renderer stops at its depth
  // limit and logs instead of exhausting the stack.
  loop.data = &loop;
  LogCapture log;
  renderer.Execute(&loop);
  EXPECT_NE(log.text.find("nested deeper"), std::string::npos);
}

TEST_F(CommandChainTest, CachedStatesReachTheDeviceOnlyWhenTheyChange) {
  int32_t one = 1, two = 2, four = 4, nine = 9, zero = 0;
  uint32_t factor = 0x11223344u;
  uint8_t ref = 0x80;
  // The first 4 is recorded, the repeated 4 is not, and 9 is only remembered. The 4 after it
  // differs from the remembered 9, so it is recorded again. Fill 1 matches the start value and
  // records nothing. Blend 9 is ignored, and the second blend 2 repeats the first. Clipping 0
  // differs from the start value 1, and clipping 2 is recorded as 1. FogOff matches the start
  // state and records nothing, and the second FogOn repeats the first. A cull record with null
  // data is skipped.
  EXPECT_EQ(Run({{GC_SetCullMode, &four, nullptr},
                 {GC_SetCullMode, &four, nullptr},
                 {GC_SetCullMode, &nine, nullptr},   // remembered, nothing set
                 {GC_SetCullMode, &four, nullptr},
                 {GC_SetFillMode, &one, nullptr},    // the start mode
                 {GC_SetFillMode, &two, nullptr},
                 {GC_SetBlendMode, &nine, nullptr},  // not a blend mode
                 {GC_SetBlendMode, &two, nullptr},
                 {GC_SetBlendMode, &two, nullptr},
                 {GC_SetTextureFactor, &factor, nullptr},
                 {GC_SetTextureFactor, &factor, nullptr},
                 {GC_SetAlphaRef, &ref, nullptr},
                 {GC_SetAlphaRef, &ref, nullptr},
                 {GC_SetZBias, &zero, nullptr},
                 {GC_SetClipping, &zero, nullptr},
                 {GC_SetClipping, &two, nullptr},
                 {GC_FogOff, nullptr, nullptr},
                 {GC_FogOn, nullptr, nullptr},
                 {GC_FogOn, nullptr, nullptr},
                 {GC_SetCullMode, nullptr, nullptr}}),
            (Calls{"SetCullMode 4", "SetCullMode 4", "SetFillMode 2", "SetBlendMode 2",
                   "SetTextureFactor 0x11223344", "SetAlphaRef 128", "SetClipping 0",
                   "SetClipping 1", "SetFog on"}));
  int32_t fillOut = 0;
  // The getter writes the cached fill mode into the int that the data points at.
  Send(GC_GetFillMode, &fillOut);
  EXPECT_EQ(fillOut, 2);
  // A mode that sets nothing is still remembered.
  int32_t three = 3;
  Send(GC_SetFillMode, &three);
  Send(GC_GetFillMode, &fillOut);
  EXPECT_EQ(fillOut, 3);
}

TEST_F(CommandChainTest, ViewportIsSetOnlyWhenAFieldDiffers) {
  // A default ViewportDesc equals the start viewport, so nothing is recorded. Changing only maxZ
  // records the whole viewport, and sending it again records nothing.
  ViewportDesc same;  // equal to the start viewport
  EXPECT_TRUE(Send(GC_SetViewport, &same).empty());
  ViewportDesc deeper;
  deeper.maxZ = 0.5f;
  EXPECT_EQ(Send(GC_SetViewport, &deeper), Calls{"SetViewport 0 0 640 480 0 0.5"});
  EXPECT_TRUE(Send(GC_SetViewport, &deeper).empty());
  ViewportDesc out;
  Send(GC_GetViewport, &out);
  EXPECT_EQ(out.maxZ, 0.5f);
}

TEST_F(CommandChainTest, MatricesStackAndAreRemembered) {
  // Matrix getters report through CommandRecord().data as a pointer to the caller's matrix. Before
  // any load that pointer is null.
  Send(GC_GetWorldMatrix);
  EXPECT_EQ(renderer.CommandRecord().data, nullptr);  // before any load
  Matrix4 world, child, view, projection;
  world.m[3][0] = 5.0f;
  child.m[3][0] = 1.0f;
  child.m[3][2] = 2.0f;
  view.m[3][2] = 100.0f;
  // The printed values are each matrix's translation row. The push and the apply together give one
  // record of the composed 6 0 2, which is (5+1, 0, 0+2). The first pop returns to 5 0 0.
  EXPECT_EQ(Run({{GC_LoadWorldMatrix, &world, nullptr},
                 {GC_PushMatrix, &child, nullptr},
                 {GC_ApplyWorldMatrix, nullptr, nullptr},
                 {GC_PopMatrix, nullptr, nullptr},
                 {GC_PopMatrix, nullptr, nullptr},  // refused: it would empty the stack
                 {GC_SetViewMatrix, &view, nullptr},
                 {GC_SetProjectionMatrix, &projection, nullptr}}),
            (Calls{"SetWorld 5 0 0", "SetWorld 6 0 2", "SetWorld 5 0 0", "SetView 0 0 100",
                   "SetProjection 0 0 0"}));
  Send(GC_GetWorldMatrix);
  EXPECT_EQ(renderer.CommandRecord().data, &world);
  Send(GC_GetViewMatrix);
  EXPECT_EQ(renderer.CommandRecord().data, &view);
  Send(GC_GetProjectionMatrix);
  EXPECT_EQ(renderer.CommandRecord().data, &projection);
  // A new load empties the stack.
  Send(GC_PushMatrix, &child);
  Send(GC_LoadWorldMatrix, &child);
  // The load after a push leaves exactly one matrix on the stack.
  EXPECT_EQ(renderer.Transforms().Count(), 1);
}

TEST_F(CommandChainTest, LightSetsAreNumberedOnceAndSwitchedLightByLight) {
  LightSet four;
  four.count = 4;
  four.lights[0].type = LIGHT_SPOT;
  four.lights[1].type = LIGHT_DIRECTIONAL;  // direction (0, 0, 0)
  LightSet two;
  two.count = 2;
  LightSelection all{&four, {1, 1, 1, 1}};
  LightSelection first{&two, {1, 0, 0, 0}};

  // The first definition of a set gives it an id, then each selected light is enabled and lighting
  // is switched on.
  EXPECT_EQ(Send(GC_SetLights, &all),
            (Calls{"DefineLights 1 count 4", "EnableLight 0 on", "EnableLight 1 on",
                   "EnableLight 2 on", "EnableLight 3 on", "SetLighting on"}));
  EXPECT_EQ(four.id, 1);
  EXPECT_EQ(four.lights[0].type, LIGHT_POINT);  // spot lights read back as point lights
  // The zero direction of the directional light is replaced, so its y component reads back as 1.
  EXPECT_EQ(four.lights[1].direction[1], 1.0f);
  // The same set again defines nothing.
  EXPECT_TRUE(Send(GC_DefineLights, &all).empty());
  // Two lights after four: light 1 changes, lights 3 and 4 go off.
  EXPECT_EQ(Send(GC_SetLights, &first),
            (Calls{"DefineLights 2 count 2", "EnableLight 1 off", "EnableLight 2 off",
                   "EnableLight 3 off"}));
  // Ids are handed out in order of first definition: four got 1 and two gets 2.
  EXPECT_EQ(two.id, 2);
  Send(GC_GetLights);
  // The current selection is reported by pointer. After SetLights with null data, only lighting
  // off is recorded and the getter reports null.
  EXPECT_EQ(renderer.CommandRecord().data, &first);
  EXPECT_EQ(Send(GC_SetLights, nullptr), Calls{"SetLighting off"});
  Send(GC_GetLights);
  EXPECT_EQ(renderer.CommandRecord().data, nullptr);
}

TEST_F(CommandChainTest, MaterialsBecomeCurrent) {
  MaterialDesc material;
  material.blendMode = BLEND_ALPHA;
  // The record prints the material's blend mode, cull mode and stage count. A null material
  // records nothing and clears the current one.
  EXPECT_EQ(Send(GC_SetMaterial, &material), Calls{"ApplyMaterial blend 8 cull 1 stages 0"});
  Send(GC_GetMaterial);
  EXPECT_EQ(renderer.CommandRecord().data, &material);
  EXPECT_TRUE(Send(GC_SetMaterial, nullptr).empty());
  Send(GC_GetMaterial);
  EXPECT_EQ(renderer.CommandRecord().data, nullptr);
}

TEST_F(CommandChainTest, ShadersWithoutSourceAreFixedFunctionOrEmpty) {
  VertexShaderDesc fixed;
  fixed.vertexFormat = kVertexFormat3D;
  // A vertex shader without source becomes fixed-function. Its handle is set to its vertex format
  // and nothing is recorded. Deleting it zeroes the handle.
  EXPECT_TRUE(Send(GC_CreateVertexShader, &fixed).empty());
  EXPECT_EQ(fixed.kind, VSKIND_FIXED);
  EXPECT_EQ(fixed.handle, kVertexFormat3D);
  EXPECT_TRUE(Send(GC_DeleteVertexShader, &fixed).empty());
  EXPECT_EQ(fixed.handle, 0u);

  VertexShaderDesc assembled;
  assembled.source = "vs.1.1";
  // A shader with source gets a handle from a counter. The pixel shader created later gets 2, so
  // the count runs across both kinds.
  EXPECT_EQ(Send(GC_CreateVertexShader, &assembled), Calls{"CreateVertexShader 1"});
  EXPECT_EQ(assembled.kind, VSKIND_ASSEMBLED);
  EXPECT_EQ(Send(GC_DeleteVertexShader, &assembled), Calls{"DeleteVertexShader 1"});

  PixelShaderDesc none;
  none.handle = 5;
  // A pixel shader without source takes no number, and its handle of 5 is reset to 0.
  EXPECT_TRUE(Send(GC_CreatePixelShader, &none).empty());
  EXPECT_EQ(none.handle, 0u);
  EXPECT_TRUE(Send(GC_DeletePixelShader, &none).empty());
  PixelShaderDesc made;
  made.source = "ps.1.1";
  Send(GC_CreatePixelShader, &made);
  EXPECT_EQ(Send(GC_DeletePixelShader, &made), Calls{"DeletePixelShader 2"});
  EXPECT_EQ(made.handle, 0u);
}

TEST_F(CommandChainTest, MeshesUploadDrawAndRelease) {
  VertexShaderDesc format;
  format.vertexFormat = kVertexFormat3D;
  MeshBuffer memory;
  memory.vertexShader = &format;
  ASSERT_TRUE(memory.AllocateVertices(3, 24));
  ASSERT_TRUE(memory.AllocateIndices(1));
  // Without the device-buffer flag it is drawn from memory.
  EXPECT_TRUE(Send(GC_UploadIndexedMesh, &memory).empty());
  // Without the device-buffer flag the mesh takes no slot, stays at -1, and only has its stride
  // set.
  EXPECT_EQ(memory.slot, -1);
  EXPECT_EQ(memory.stride, 24);
  EXPECT_EQ(Send(GC_DrawIndexedList, &memory), Calls{"DrawMesh list indexed 1 faces stride 24"});
  EXPECT_EQ(Send(GC_DrawStrip, &memory), Calls{"DrawMesh strip plain 1 faces stride 24"});
  EXPECT_TRUE(Send(GC_ReleaseIndexedMesh, &memory).empty());

  MeshBuffer device;
  device.vertexShader = &format;
  device.bufferFlags = MESHFLAG_DEVICE_BUFFER;
  ASSERT_TRUE(device.AllocateVertices(3, 24));
  // A device-buffer mesh uploads into slot 0. Releasing its vertices returns the slot to -1.
  EXPECT_EQ(Send(GC_UploadVertices, &device), Calls{"UploadMesh 0 plain 3 vertices"});
  // Indexed release of a mesh without indices does nothing.
  EXPECT_TRUE(Send(GC_ReleaseIndexedMesh2, &device).empty());
  EXPECT_EQ(Send(GC_ReleaseVertices2, &device), Calls{"ReleaseMesh 0 plain"});
  EXPECT_EQ(device.slot, -1);

  // Nothing to draw: no faces, or no indices for an indexed draw.
  MeshBuffer empty;
  EXPECT_TRUE(Send(GC_DrawIndexedList, &empty).empty());
  // The mesh now has a face but no indices, so an indexed draw records nothing. A DrawList with
  // null data records nothing either.
  device.SetFaceCount(1);
  EXPECT_TRUE(Send(GC_DrawIndexedListNow, &device).empty());
  EXPECT_TRUE(Send(GC_DrawList, nullptr).empty());
}

TEST_F(CommandChainTest, FrameBracketDrawsTheCursorLast) {
  int32_t clip = 1;
  ClearValues values;
  values.colour = 0xFF102030u;
  values.z = 0.75f;
  values.stencil = 2.9f;
  values.flags = CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL;
  // Clear prints the flags, colour, depth and stencil, with stencil 2.9 truncated to 2. ClearZ
  // keeps the stored depth of 0.75 but clears colour and stencil to 0. Clipping 1 matches the
  // start value and records nothing. EndFrame draws the cursor before its own record: the cursor
  // material, then the two-face screen-vertex quad.
  EXPECT_EQ(Run({{GC_SetClearValues, &values, nullptr},
                 {GC_BeginFrame, nullptr, nullptr},
                 {GC_Clear, nullptr, nullptr},
                 {GC_ClearZ, nullptr, nullptr},
                 {GC_SetClipping, &clip, nullptr},
                 {GC_EndFrame, nullptr, nullptr},
                 {GC_Present, nullptr, nullptr}}),
            (Calls{"BeginFrame", "Clear 7 0xFF102030 0.75 2", "Clear 2 0x00000000 0.75 0",
                   "ApplyMaterial blend 4 cull 1 stages 0",
                   "DrawMesh list indexed 2 faces stride 28", "EndFrame", "Present"}));
  EXPECT_EQ(renderer.CurrentClearValues().colour, 0xFF102030u);
  // The render-target clear values are kept apart from the frame's and remain opaque white.
  EXPECT_EQ(renderer.CurrentTargetClearValues().colour, 0xFFFFFFFFu);
}

TEST_F(CommandChainTest, CursorQuadFollowsThePosition) {
  // The quad is offset by half a pixel. At the start size of 32 its corners sit at -0.5 and 31.5.
  auto* v = reinterpret_cast<const ScreenVertex*>(renderer.CursorMesh().vertices);
  EXPECT_EQ(v[0].x, -0.5f);
  EXPECT_EQ(v[3].x, 31.5f);  // before the size is set
  renderer.SetCursorSize(800);
  EXPECT_EQ(v[3].x, 31.5f);
  EXPECT_EQ(v[3].y, 31.5f);
  EXPECT_EQ(v[0].z, 0.01f);
  EXPECT_EQ(v[0].rhw, 1.0f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(v[3].u, 1.0f);
  const uint16_t* i = renderer.CursorMesh().indices;
  EXPECT_EQ((std::vector<uint16_t>(i, i + 6)), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
  renderer.SetCursorSize(1024);
  // The size scales with the screen width relative to 800: 32 * 1024 / 800 = 40.96, and the
  // half-pixel offset gives 40.46.
  EXPECT_NEAR(v[3].x, 40.46f, 1e-4f);

  CursorDesc cursor;
  cursor.x = 100;
  cursor.y = 50;
  Send(GC_SetCursorPosition, &cursor);
  Send(GC_SetCursorPosition, &cursor);  // the same place moves nothing
  // The cursor position lands on the quad with the same half-pixel offset: 100 becomes 99.5 and 50
  // becomes 49.5.
  EXPECT_EQ(v[0].x, 99.5f);
  EXPECT_EQ(v[0].y, 49.5f);
  cursor.x = 90;
  Send(GC_SetCursorPosition, &cursor);
  EXPECT_EQ(v[0].x, 89.5f);

  MaterialDesc look;
  look.blendMode = BLEND_ALPHA;
  cursor.material = &look;
  Send(GC_SetCursorMaterial, &cursor);
  EXPECT_EQ(renderer.CursorMaterial().blendMode, BLEND_ALPHA);
}

TEST_F(CommandChainTest, VideoTextAndCallbacks) {
  VideoRequest video;
  video.fileName = "intro.avi";
  video.position = 2.5;
  // Each video op records one line, and the position prints as 2.5. IsVideoEnded copies
  // renderer.videoEnded into video.ended, so true gives 1 and false gives 0.
  EXPECT_EQ(Run({{GC_OpenVideo, &video, nullptr},
                 {GC_PlayVideo, nullptr, nullptr},
                 {GC_SetVideoPosition, &video, nullptr},
                 {GC_StopVideo, nullptr, nullptr},
                 {GC_IsVideoEnded, &video, nullptr},
                 {GC_CloseVideo, nullptr, nullptr},
                 {GC_ShowCursor, nullptr, nullptr},
                 {GC_HideCursor, nullptr, nullptr}}),
            (Calls{"OpenVideo intro.avi", "PlayVideo", "SetVideoPosition 2.5", "StopVideo",
                   "IsVideoEnded", "CloseVideo", "ShowCursor", "HideCursor"}));
  EXPECT_EQ(video.ended, 1);
  renderer.videoEnded = false;
  Send(GC_IsVideoEnded, &video);
  EXPECT_EQ(video.ended, 0);

  TextDesc text;
  text.x = 4;
  text.y = 8;
  text.text = "hello";
  // The default text colour is opaque white.
  EXPECT_EQ(Send(GC_DrawText, &text), Calls{"DrawText 4 8 0xFFFFFFFF hello"});

  struct Counter : GraphicCallback {
    int calls = 0;
    void Callback() override { ++calls; }
  } counter;
  GraphicCallback* callback = &counter;
  // The callback record with null data is skipped, so the counter runs once.
  Run({{GC_Callback, callback, nullptr}, {GC_Callback, nullptr, nullptr}});
  EXPECT_EQ(counter.calls, 1);
}

TEST_F(CommandChainTest, DeferredChainsRunAtTheFlush) {
  int32_t cull = CULL_NONE;
  MaterialDesc material;
  GraphicCommand commands[1] = {{GC_SetCullMode, &cull, nullptr}};
  Send(GC_BeginDeferred);
  EXPECT_TRUE(renderer.Deferred().Active());
  // Append stores the material's place in the deferred list in deferredIndex. The flush runs the
  // stored commands, resets the index to -1, empties the list and ends deferred mode.
  ASSERT_TRUE(renderer.Deferred().Append(&material, commands, 1));
  EXPECT_EQ(material.deferredIndex, 0);
  EXPECT_EQ(Send(GC_FlushDeferred), Calls{"SetCullMode 4"});
  EXPECT_EQ(material.deferredIndex, -1);
  EXPECT_FALSE(renderer.Deferred().Active());
  EXPECT_EQ(renderer.Deferred().Count(), 0);
}

TEST_F(CommandChainTest, DeviceQueries) {
  EXPECT_EQ(renderer.GetVertexFormat(false, false, true, false, 1), kVertexFormat3D);
  EXPECT_EQ(renderer.GetVertexSize(kVertexFormatScreen), 28);
  // Hue 0 at half lightness and full saturation gives opaque red.
  EXPECT_EQ(renderer.HLSToRGB(0.0f, 0.5f, 1.0f), 0xFFFF0000u);
  EXPECT_EQ(renderer.HLSToRGB(360.0f, 0.5f, 1.0f), 0xFF000000u);
  DeviceInfo info;
  renderer.GetDeviceInfo(&info);
  EXPECT_EQ(info.deviceKinds, 3);
  EXPECT_EQ(DisplayModeBit(1280, 1024, true), 0x200u);
  EXPECT_EQ(DisplayModeBit(1280, 1024, false), 0x100u);
  EXPECT_EQ(DisplayModeBit(1152, 864, true), 0u);
  PcEvaluation eval;
  eval.vertexRate = 77;
  // EvaluatePC returns 0 and leaves the caller's vertexRate as it was.
  EXPECT_EQ(renderer.EvaluatePC(&eval), 0);
  EXPECT_EQ(eval.vertexRate, 77);
  // Init reports success with 1.
  EXPECT_EQ(renderer.Init(0, 0, nullptr, 32, 8, 24, 8, 1, 800, 600, 60), 1);
}
