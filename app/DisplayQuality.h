#pragma once
// The automatic display quality chosen from the machine evaluation: what the
// PC evaluation writes into the ConfigVideo row with key 5 after the setup
// dialog was shown.
#include <cstdint>

#include "render/DeviceRecords.h"

struct DisplayQuality {
  // The ConfigVideo row that holds the automatic configuration.
  static constexpr int32_t kAutomaticRow = 5;

  int32_t texDepth = 16;
  int32_t texFilter = 1;
  int32_t lodShadow = 1;
  int32_t farClip = 3000;
  int32_t lodWorld = 1;
  int32_t lodHorse = 1;
  int32_t lodTextureWorld = 2;
  int32_t lodTextureHorse = 1;
};

// The quality for an evaluated machine and the renderer's capabilities:
//   texture filter 3 with hardware transform and anisotropic filtering, 2
//   with the linear mip filter, else 1; shadow detail 2 with hardware
//   transform, a 16-bit render target and more than 22 MB of texture memory;
//   world and horse detail by the hardware transform or the vertex rate
//   (> 10000: 3 3, > 7000: 3 2, > 1500: 1 2, else 1 1 with the far clip at
//   1000); texture detail by the texture memory (> 16: 3 3, > 12: 3 2,
//   > 8: 2 2, else 2 1).
DisplayQuality ChooseDisplayQuality(const PcEvaluation& evaluation, const DeviceCaps& caps);
