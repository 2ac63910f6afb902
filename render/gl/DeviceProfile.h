#pragma once
// What sets the two builds' device renderers apart. Both are the one
// DirectXGraphic on the OpenGL device layer; the DirectX 7 build's profile
// describes a device with one texture stage, no video player, no shaders,
// no drawing into textures and no device buffers (the commands of those
// features are in its ignored set and do nothing), its own device names,
// capabilities and back-buffer rules, and the display modes it offers.
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/gl/GlDevice.h"
#include "render/GraphicCommand.h"
#include "render/MultiApiGraphic.h"

struct DeviceProfile {
  // The name its log lines start with ("DirectXGraphic : ...").
  const char* logName = "DirectXGraphic";
  // The log line of a renderer whose display layer cannot start (logged
  // when it is made).
  const char* noDisplayText = nullptr;
  // Texture stages of the device (1 or 2).
  int32_t stages = 2;
  // Commands the renderer does nothing for; a chain is walked command by
  // command past them (nested chains come back to the filter).
  std::bitset<kGraphicOpLast + 1> ignored;
  // Mesh buffers on the device; without, every mesh is drawn from memory.
  bool deviceBuffers = true;
  // A cube texture is made plain from its first picture when false.
  bool cubeTextures = true;
  // Compressed texture formats (else the 32-bit one stands in).
  bool compressedTextures = true;
  // Textures are made to be drawn into when asked.
  bool drawIntoTextures = true;
  // The sampler's anisotropic bit is honoured.
  bool anisotropicFiltering = true;
  // Generated reflection coordinates go through the inverse view rotation;
  // without, coordinates are generated with no texture matrix.
  bool reflectionMatrix = true;
  // Meshes may ask for their normals to be normalised, and specular light
  // is lit with the viewer at the eye (both set with the start states).
  bool normalizeNormals = true;
  // Meshes are drawn from memory from their first index (else from the
  // start of their index array).
  bool firstIndex = true;
  // Depth compares "always" and "never" reach the device.
  bool alwaysNeverCompares = true;
  // Vertex and pixel programs (reset with the start states).
  bool shaders = true;
  // The vertex size query answers, and a mesh's own stride comes first;
  // without, draws take the size of the vertex format code.
  bool vertexSizes = true;
  // The machine evaluation measures the adapter.
  bool evaluatesMachine = true;
  // Pictures go to the texture as the record asks (mirroring, dithering,
  // levels from further names); without, the picture is halved in place to
  // within twice the texture's size and scaled plain, and the mip flag
  // tells whether levels were made.
  bool uploadOptions = true;
  // The debug text is drawn in a box.
  bool textBox = true;
  // Init: the frame semaphore and the text font are made anew by every
  // call, the window is checked first and the display layer's absence is
  // silent; without, they are made with the device and a reset keeps them.
  bool remadeByInit = false;
  // The lost-device restore and the video frame at the start of a frame.
  bool restoresLostDevice = true;
  // The depth test and write on, compare less-or-equal, before the start
  // material is applied.
  bool depthStartStates = false;

  // The display-mode mask of a list of modes.
  uint32_t (*displayModeMask)(const std::vector<gl::DisplayMode>& modes) = nullptr;
  // The device names, kinds and modes of the adapter's properties (info's
  // driver, identifier and description already filled).
  void (*deviceInfo)(DeviceInfo* info, const gl::AdapterProperties& p) = nullptr;
  // The texture features, anisotropy and 16-bit render target.
  void (*ownCaps)(DeviceCaps* caps, const gl::AdapterProperties& p) = nullptr;
  // The back buffer of Init's arguments; false when none can be made.
  bool (*backBuffer)(int32_t adapter, uint32_t flags, int32_t colourBits, int32_t alphaBits, int32_t depthBits,
                     int32_t stencilBits, gl::BackBufferDesc* desc) = nullptr;

  bool Ignores(int32_t op) const { return op >= 0 && op <= kGraphicOpLast && ignored.test(size_t(op)); }

  // The game build's renderer.
  static const DeviceProfile& Game();
  // The DirectX 7 build's renderer.
  static const DeviceProfile& DirectX7();
};
