// The OpenGL renderer's device: adapter queries, initialisation and its
// failures, clears read back from the back buffer, a second initialisation,
// the restore after a lost device, and the machine evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/picture/TgaCodec.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;
using gltest::Rig;

TEST(GlDisplayModes, MaskFromModeLists) {
  struct Case {
    std::vector<gl::DisplayMode> modes;
    uint32_t mask;
  };
  const Case cases[] = {
      {{}, 0u},
      {{{1280, 1024, 4}}, 0x200u},  // 32 bits only
      {{{640, 480, 2}, {640, 480, 4}, {800, 600, 2}}, 0x7u},
      {{{1600, 1200, 3}}, 0x400u},   // 24-bit modes count as 16-bit ones
      {{{1152, 864, 4}, {720, 400, 2}}, 0u},  // sizes not in the list
      {{{0, 0, 0}}, 0xFFFu},        // a display that takes any size and depth
      {{{0, 0, 4}}, 0xAAAu},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectXGraphic::DisplayModeMask(c.modes), c.mask);
}

TEST(GlDisplayModes, BufferFormatsByBits) {
  using P = gl::PixelFormat;
  using D = gl::DepthFormat;
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(16, 0), P::kRGB565);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(16, 1), P::kARGB1555);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(16, 4), P::kARGB4444);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(24, 0), P::kRGB888);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(32, 0), P::kXRGB8888);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(32, 8), P::kARGB8888);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(16, 2), P::kUnknown);
  EXPECT_EQ(DirectXGraphic::BackBufferFormat(8, 0), P::kUnknown);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(16, 0), D::kD16);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(16, 1), D::kD15S1);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(24, 0), D::kD24X8);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(24, 4), D::kD24X4S4);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(24, 8), D::kD24S8);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(32, 0), D::kD32);
  EXPECT_EQ(DirectXGraphic::DepthBufferFormat(24, 2), D::kUnknown);
}

TEST(GlDevice, AdapterQueriesReportWhatTheContextOffers) {
  SKIP_WITHOUT_GL();
  DirectXGraphic renderer(8, 8);  // as the setup dialog makes it: no device
  EXPECT_GE(renderer.GetAdapterCount(), 1);
  EXPECT_FALSE(renderer.HasDevice());

  DeviceInfo info;
  info.adapter = 0;
  renderer.GetDeviceInfo(&info);
  EXPECT_EQ(info.adapter, 0);
  EXPECT_TRUE(info.deviceKinds & DEVICE_HARDWARE_RASTER);
  const bool tnl = (info.deviceKinds & DEVICE_HARDWARE_TNL) != 0;
  EXPECT_STREQ(info.deviceName, tnl ? "DX8 TnL HAL" : "DX8 HAL");
  EXPECT_NE(std::strlen(info.description), 0u);
  EXPECT_NE(std::strlen(info.driver), 0u);
  EXPECT_GE(info.driverVersion[0], 3);  // the context's major version
  EXPECT_NE(info.displayModes, 0u);
  EXPECT_EQ(info.displayModes & ~0xFFFu, 0u);
  // The same adapter is named the same way every time.
  DeviceInfo again;
  renderer.GetDeviceInfo(&again);
  EXPECT_EQ(std::memcmp(info.deviceIdentifier, again.deviceIdentifier, 16), 0);

  DeviceCaps caps;
  caps.adapter = 0;
  renderer.GetDeviceCaps(&caps);
  EXPECT_EQ(caps.transformAndLighting, tnl ? 2 : 0);
  EXPECT_GE(caps.textureStages, 2);
  EXPECT_LE(caps.textureStages, 8);
  EXPECT_EQ(caps.textureFormats, 1 | 4 | 8 | 16);
  EXPECT_EQ(caps.textureFeatures & kFeatureCoordinateGeneration, kFeatureCoordinateGeneration);
  EXPECT_TRUE(caps.textureFeatures & kFeatureLinearMipFilter);
  if (caps.textureFeatures & kFeatureAnisotropicFilter) {
    EXPECT_GE(caps.anisotropy, 1);
    EXPECT_LE(caps.anisotropy, 2);
  }
  EXPECT_EQ(caps.blendModes, 0xFF);
  EXPECT_EQ(caps.stageOperations & 0x2000, 0x2000);
  EXPECT_EQ(caps.cullModes, 7);
  EXPECT_EQ(caps.fillModes, 3);
  EXPECT_EQ(caps.zModes, 15);
  EXPECT_EQ(caps.compareFunctions, 31);
  EXPECT_EQ(caps.fixed, 64);
}

TEST(GlDevice, InitFailuresAreReportedNotCrashed) {
  SKIP_WITHOUT_GL();
  LogCapture log;
  DirectXGraphic renderer(8, 8);
  EXPECT_EQ(renderer.Init(0, 0, nullptr, 32, 0, 16, 0, 1, 64, 48, 0), 0);
  EXPECT_NE(log.text.find("DirectXGraphic : Cannot init Dx without window handle !"), std::string::npos);

  // A window on which no context can be made: a machine without OpenGL.
  gltest::Window plain(64, 48, false);
  ASSERT_NE(plain.handle, nullptr);
  log.Clear();
  EXPECT_EQ(renderer.Init(0, 0, plain.handle, 32, 0, 16, 0, 1, 64, 48, 0), 0);
  EXPECT_NE(log.text.find("DirectXGraphic : no OpenGL device"), std::string::npos) << log.text;
  EXPECT_FALSE(renderer.HasDevice());
  // Commands on a renderer without a device do nothing.
  int32_t cull = CULL_NONE;
  renderer.Command(GC_BeginFrame);
  renderer.Command(GC_SetCullMode, &cull);
  renderer.Command(GC_Clear);
  renderer.Command(GC_EndFrame);
  renderer.Command(GC_Present);

  // Full screen with colour bits no format has, and unknown depth bits.
  gltest::Window window(64, 48);
  log.Clear();
  EXPECT_EQ(renderer.Init(0, 1, window.handle, 12, 0, 16, 0, 1, 64, 48, 0), 0);
  EXPECT_EQ(renderer.Init(0, 0, window.handle, 32, 0, 12, 0, 1, 64, 48, 0), 0);
  EXPECT_NE(log.text.find("unknown"), std::string::npos) << log.text;
}

TEST(GlDevice, ClearsReachTheBackBuffer) {
  SKIP_WITHOUT_GL();
  Rig rig(64, 48);
  ASSERT_TRUE(rig->HasDevice());
  // The start clear colour.
  rig->Command(GC_Clear);
  EXPECT_TRUE(ColourNear(rig.Pixel(0, 0), 0x0000AA, 0));
  EXPECT_TRUE(ColourNear(rig.Pixel(63, 47), 0x0000AA, 0));

  ClearValues values;
  values.colour = 0xFF336699u;
  values.flags = CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL;  // no stencil here: left out
  rig->Command(GC_SetClearValues, &values);
  rig->Command(GC_BeginFrame);
  rig->Command(GC_Clear);
  rig->Command(GC_EndFrame);
  rig->Command(GC_Present);
  EXPECT_TRUE(ColourNear(rig.Pixel(10, 10), 0x336699, 0));

  // A clear fills the viewport only.
  ViewportDesc viewport;
  viewport.x = 16;
  viewport.y = 8;
  viewport.width = 8;
  viewport.height = 4;
  values.colour = 0xFF00FF00u;
  rig->Command(GC_SetViewport, &viewport);
  rig->Command(GC_SetClearValues, &values);
  rig->Command(GC_Clear);
  EXPECT_TRUE(ColourNear(rig.Pixel(16, 8), 0x00FF00, 0));   // top-left of the viewport
  EXPECT_TRUE(ColourNear(rig.Pixel(23, 11), 0x00FF00, 0));  // bottom-right
  EXPECT_TRUE(ColourNear(rig.Pixel(15, 8), 0x336699, 0));
  EXPECT_TRUE(ColourNear(rig.Pixel(16, 12), 0x336699, 0));
}

TEST(GlDevice, SecondInitResetsAndAppliesTheStartStatesAgain) {
  SKIP_WITHOUT_GL();
  Rig rig(64, 48);
  ClearValues values;
  values.colour = 0xFF112233u;
  rig->Command(GC_SetClearValues, &values);
  int32_t wire = 2;
  rig->Command(GC_SetFillMode, &wire);
  {
    // A light selection that is gone by the time of the reset.
    auto set = std::make_unique<LightSet>();
    set->count = 2;
    auto lights = std::make_unique<LightSelection>();
    lights->set = set.get();
    lights->on[0] = lights->on[1] = 1;
    rig->Command(GC_SetLights, lights.get());
  }
  // A new size and a 24-bit depth buffer with stencil.
  ASSERT_EQ(rig->Init(0, 0, rig.window.handle, 32, 0, 24, 8, 1, 32, 16, 0), 1);
  EXPECT_EQ(rig->Device().BackBuffer().width, 32);
  EXPECT_EQ(rig->Device().BackBuffer().depth, gl::DepthFormat::kD24S8);
  rig->Command(GC_GetFillMode, &wire);
  EXPECT_EQ(wire, 1);
  rig->Command(GC_Clear);
  EXPECT_TRUE(ColourNear(rig.Pixel(31, 15), 0x0000AA, 0));
  uint32_t outside = 0;
  EXPECT_FALSE(rig->ReadBackBuffer(32, 0, 1, 1, &outside));
}

TEST(GlDevice, LostDeviceDrawsNothingAndIsRestoredAtAFrameStart) {
  SKIP_WITHOUT_GL();
  Rig rig(32, 32);
  // A dynamic and a managed mesh in device buffers.
  VertexShaderDesc shader;
  shader.vertexFormat = kVertexFormat3D;
  MeshBuffer dynamicMesh, managedMesh;
  for (MeshBuffer* m : {&dynamicMesh, &managedMesh}) {
    m->vertexShader = &shader;
    ASSERT_TRUE(m->AllocateVertices(3, 24));
    ASSERT_TRUE(m->AllocateIndices(1));
    for (int i = 0; i < 3; ++i) m->indices[i] = uint16_t(i);
  }
  dynamicMesh.bufferFlags = MESHFLAG_DEVICE_BUFFER | MESHFLAG_DYNAMIC_VERTICES;
  managedMesh.bufferFlags = MESHFLAG_DEVICE_BUFFER;
  rig->Command(GC_UploadIndexedMesh, &dynamicMesh);
  rig->Command(GC_UploadIndexedMesh, &managedMesh);
  ASSERT_NE(dynamicMesh.slot, -1);
  ASSERT_NE(managedMesh.slot, dynamicMesh.slot);
  EXPECT_EQ(rig->BufferKind(dynamicMesh.slot), 1);
  EXPECT_EQ(rig->BufferKind(managedMesh.slot), 2);

  ClearValues values;
  values.colour = 0xFF404040u;
  rig->Command(GC_SetClearValues, &values);
  rig->Command(GC_Clear);
  rig->Device().SimulateLoss();
  rig->Command(GC_BeginFrame);  // lost: nothing restored
  EXPECT_EQ(rig->Device().Status(), gl::DeviceStatus::kLost);
  rig->Command(GC_EndFrame);
  rig->Command(GC_Present);
  EXPECT_EQ(rig->BufferKind(dynamicMesh.slot), 1);

  rig->Device().SimulateLossEnds();  // the device can be reset now
  EXPECT_EQ(rig->Device().Status(), gl::DeviceStatus::kNeedsReset);
  rig->Command(GC_BeginFrame);
  EXPECT_EQ(rig->Device().Status(), gl::DeviceStatus::kOk);
  // Dynamic buffers were released for the reset, managed ones stay; the
  // start states are back (the start clear colour).
  EXPECT_EQ(rig->BufferKind(dynamicMesh.slot), 3);
  EXPECT_EQ(rig->BufferKind(managedMesh.slot), 2);
  rig->Command(GC_Clear);
  rig->Command(GC_DrawIndexedListNow, &dynamicMesh);  // released: not drawn, no fault
  rig->Command(GC_EndFrame);
  EXPECT_TRUE(ColourNear(rig.Pixel(5, 5), 0x0000AA, 0));
  // The owner uploads its dynamic mesh again.
  rig->Command(GC_ReleaseIndexedMesh, &dynamicMesh);
  rig->Command(GC_UploadIndexedMesh, &dynamicMesh);
  EXPECT_EQ(rig->BufferKind(dynamicMesh.slot), 1);
}

TEST(GlDevice, FrameSemaphoreDoesNotBlockTextureWorkInsideAFrame) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  const std::string name = dir / "one.tga";
  std::vector<uint8_t> bytes;
  const std::vector<uint32_t> words(4, 0xFF102030u);
  EncodeTga(words.data(), 2, 2, 0, false, bytes);
  WriteWholeFile(name, std::string(bytes.begin(), bytes.end()));
  Rig rig(16, 16);
  TextureDesc texture;
  const char* names[] = {name.c_str()};
  texture.SetNames(names, 1);
  rig->Command(GC_BeginFrame);
  rig->Command(GC_LoadTexture, &texture);  // the frame holds the semaphore already
  rig->Command(GC_ReleaseTexture, &texture);
  rig->Command(GC_EndFrame);
  rig->Command(GC_LoadTexture, &texture);
  EXPECT_NE(texture.slot, -1);
  EXPECT_EQ(rig->TexturesInUse(), 1);
  rig->Command(GC_ReleaseTexture, &texture);
  EXPECT_EQ(texture.slot, -1);
  EXPECT_EQ(rig->TexturesInUse(), 0);
}

TEST(GlDevice, EvaluationTimesVertexWorkOnlyWithoutHardwareTransform) {
  SKIP_WITHOUT_GL();
  Rig rig(16, 16);
  LogCapture log;
  PcEvaluation record;
  record.vertexRate = 12345;
  rig->EvaluatePC(&record);
  EXPECT_GT(record.textureMemory, 0.0f);
  EXPECT_NE(log.text.find("Begin pc eval\n"), std::string::npos);
  EXPECT_NE(log.text.find("\t\t->End pc eval\n"), std::string::npos);
  if (rig->Device().Properties().software) {
    EXPECT_EQ(record.hardwareTnL, 0);
    EXPECT_NE(log.text.find("no TNL : sotware eval\n"), std::string::npos);
    EXPECT_GT(record.vertexRate, 0);
    EXPECT_NE(record.vertexRate, 12345);
  } else {
    EXPECT_EQ(record.hardwareTnL, 1);
    EXPECT_EQ(record.vertexRate, 12345);
  }
}
