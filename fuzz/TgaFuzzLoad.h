#pragma once
// What the TGA reader's fuzz target does with one input, shared with the test
// that replays kept inputs (tests/render/TgaRegressionTest.cpp).
//
// The input is decoded as a TGA file and opened as a packed picture (whose
// TGA bytes are decoded in turn), into a buffer with a guard zone behind it.
// A decoded picture then goes through a load's halvings, colourising and
// conversion, steered by its last byte. A failed decode must leave the buffer
// untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/ByteReader.h"
#include "render/picture/PackedPicture.h"
#include "render/picture/TgaCodec.h"
#include "render/picture/TgaPicture.h"

namespace tgafuzz {

constexpr size_t kCapacity = 128 * 128;
constexpr size_t kGuard = 64;
constexpr uint32_t kFill = 0xA5A5A5A5u;

inline void CheckUntouched(const std::vector<uint32_t>& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i)
    if (buffer[i] != kFill) std::abort();
}

inline void DecodeAndFinish(const uint8_t* data, size_t size, uint8_t steer) {
  std::vector<uint32_t> buffer(kCapacity + kGuard, kFill);
  TgaHeader header;
  if (!DecodeTga(data, size, "fuzz", buffer.data(), kCapacity, &header)) {
    CheckUntouched(buffer, 0);
    return;
  }
  CheckUntouched(buffer, kCapacity);
  PictureInfo info;
  info.halvings = steer & 3;
  info.noEdgeCopy = steer & 4;
  static const int32_t kTargets[4] = {PICFMT_ARGB8888, PICFMT_ARGB4444, PICFMT_ARGB1555,
                                      PICFMT_RGB565};
  info.targetFormat = kTargets[(steer >> 3) & 3];
  if (steer & 0x20) {
    info.hue = static_cast<float>(steer) * 1.7f - 40.0f;
    info.saturation = 0.5f;
    info.lightnessOffset = 0.25f;
  }
  TgaPicture::FinishLoad(buffer.data(), header.width, header.height, header.bitDepth, info);
  CheckUntouched(buffer, kCapacity);
  if (info.width > header.width || info.height > header.height) std::abort();
}

inline void Run(const uint8_t* data, size_t size) {
  const uint8_t steer = size ? data[size - 1] : 0;
  DecodeAndFinish(data, size, steer);
  PackedPicture packed;
  if (packed.Open("fuzz", data, size) == PackedPicture::kOk)
    DecodeAndFinish(packed.Data(), packed.Size(), steer);
}

}  // namespace tgafuzz
