#pragma once
// Walks arbitrary bytes as an in-memory chunk container. The first byte says
// how many of the following bytes steer the walk (which item to read where
// the next word is not a chunk); the rest is the container. Shared by the
// fuzz target and the test that replays its regression inputs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ChunkReader.h"

namespace chunkfuzz {

struct Steering {
  const uint8_t* ops;
  size_t count;
  size_t next = 0;
  // Once the steering bytes run out the walk reads int items.
  uint8_t Next() { return next < count ? ops[next++] : 0; }
};

inline void WalkChunk(ChunkReader& r, Steering& steer, int depth) {
  if (depth > 64) return;
  for (int step = 0; step < 4096 && !r.Failed(); ++step) {
    if (!r.AtEnd()) {
      r.EnterChunk();
      if (const char* name = r.GetChunkName()) (void)std::strlen(name);
      (void)r.GetChunkId();
      WalkChunk(r, steer, depth + 1);
      r.LeaveChunk();
      continue;
    }
    if (r.Remaining() == 0) return;
    uint8_t op = steer.Next();
    switch (op % 6) {
      case 0: r.ReadInt(); break;
      case 1: r.ReadEnd(); break;
      case 2: {
        uint8_t buf[64];
        r.ReadBytes(buf, op / 6 % sizeof buf);
        break;
      }
      case 3: {
        uint32_t n = r.ReadCount(4, 1u << 20, "fuzz");
        if (const uint8_t* p = r.ReadInPlace(size_t{n} * 4)) {
          volatile uint8_t sink = 0;
          for (uint32_t i = 0; i < n * 4; ++i) sink = static_cast<uint8_t>(sink + p[i]);
        }
        break;
      }
      case 4: r.ReadFloat(); break;
      default: return;  // leave the rest of this chunk unread
    }
  }
}

inline void Run(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  size_t steering = size ? data[0] : 0;
  if (steering > size - (size ? 1 : 0)) steering = size ? size - 1 : 0;
  Steering steer{size ? data + 1 : nullptr, steering};
  const uint8_t* container = size ? data + 1 + steering : &kEmpty;
  size_t containerSize = size ? size - 1 - steering : 0;
  ChunkReader r;
  if (r.Open("fuzz", nullptr, containerSize ? container : &kEmpty, containerSize) == 0)
    WalkChunk(r, steer, 0);
  // Calls after the end or after a failure must stay harmless.
  r.LeaveChunk();
  r.ReadInt();
  r.EnterChunk();
  r.LeaveChunk();
  r.Close();
}

}  // namespace chunkfuzz
