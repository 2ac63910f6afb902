#include "app/VideoConfig.h"

#include "database/DatabaseObject.h"

namespace {

struct ScreenMode {
  int32_t bit;
  int32_t width;
  int32_t height;
  int32_t depth;
};

constexpr ScreenMode kModes[] = {
    {1, 640, 480, 16},     {2, 640, 480, 32},      {4, 800, 600, 16},     {8, 800, 600, 32},
    {16, 1024, 768, 16},   {32, 1024, 768, 32},    {64, 1280, 960, 16},   {128, 1280, 960, 32},
    {1024, 1600, 1200, 16}, {2048, 1600, 1200, 32},
};

}  // namespace

VideoConfig::VideoConfig(GameApp* owner) : app(owner) {}

void VideoConfig::SetModeBits(int32_t bits) {
  for (const ScreenMode& m : kModes) {
    if (m.bit != bits) continue;
    width = m.width;
    height = m.height;
    colourDepth = m.depth;
    break;
  }
  screenViewport.x = 0;
  screenViewport.y = 0;
  screenViewport.width = static_cast<uint32_t>(width);
  screenViewport.height = static_cast<uint32_t>(height);
}

void VideoConfig::ReadSoundDevice(DatabaseObject* database) {
  if (database == nullptr) return;
  static const char* const kPaths[4] = {
      "Options.fkIDSoundDevice.SoundDevice.GUID1", "Options.fkIDSoundDevice.SoundDevice.GUID2",
      "Options.fkIDSoundDevice.SoundDevice.GUID3", "Options.fkIDSoundDevice.SoundDevice.GUID4"};
  for (int32_t i = 0; i < 4; ++i) soundDevice[i] = static_cast<uint32_t>(database->GetIntData(kPaths[i], 0, 0));
}

void VideoConfig::ComputeWindowSize() {
  outerWidth = width;
  outerHeight = height;
}
