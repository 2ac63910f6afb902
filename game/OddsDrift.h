#pragma once
// The state of the odds drift before a race start, kept by the game server
// between the scripts' calls: the moments (seconds before the start) at which
// the bookmakers refresh their odds, the next of them to come, which of the
// intermediate targets the pool odds drift towards, and how widely they still
// wander around it.
#include <cstdint>

struct OddsDrift {
  static constexpr int32_t kMaxChangeTimes = 11;

  // Ascending; changeTimeCount of them are set.
  int32_t changeTimes[kMaxChangeTimes] = {};
  int32_t changeTimeCount = 0;
  // Index of the next change time to use (counting down as the start
  // nears); -1 when all are used.
  int32_t nextTime = 0;
  // Element of "Cote_Temporaire_flist" the pool odds drift around (0 to 2).
  int32_t target = 0;
  // Spread of the drift per remaining step, and the steps left.
  float factor = 0.0f;
  int32_t step = 0;
};
