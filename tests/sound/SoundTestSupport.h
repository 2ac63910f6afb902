#pragma once
// Helpers of the sound tests: RIFF/WAVE images built byte by byte, a back
// end on the loopback output, and measures of what it mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/DXSound.h"
#include "sound/SoundParams.h"
#include "tests/core/ScratchDir.h"

// Little-endian byte building.
inline void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline std::string Chunk(const char* id, const std::string& body, bool pad = true) {
  std::string s(id, 4);
  PutU32(s, static_cast<uint32_t>(body.size()));
  s += body;
  if (pad && (body.size() & 1)) s.push_back('\0');
  return s;
}
inline std::string Riff(const std::string& chunks, const char* form = "WAVE") {
  std::string s("RIFF", 4);
  PutU32(s, static_cast<uint32_t>(4 + chunks.size()));
  s.append(form, 4);
  return s + chunks;
}
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string s;
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  PutU16(s, tag);
  PutU16(s, channels);
  PutU32(s, rate);
  PutU32(s, rate * align);
  PutU16(s, align);
  PutU16(s, bits);
  return s;
}

// 16-bit samples as little-endian bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) PutU16(s, static_cast<uint16_t>(v));
  return s;
}

// A square wave of frames frames at the given amplitude, period 50 frames.
inline std::vector<int16_t> Square(int frames, int channels, int16_t amplitude) {
  std::vector<int16_t> out;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out.push_back((i / 25) % 2 ? amplitude : static_cast<int16_t>(-amplitude));
  return out;
}

// A plain PCM wave file image.
inline std::string WaveImage(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
  return Riff(Chunk("fmt ", FmtBody(1, channels, rate, bits)) + Chunk("data", data));
}

// A mono 16-bit square wave of frames frames at 22050 samples per second.
inline std::string MonoWave(int frames, int16_t amplitude = 12000) {
  return WaveImage(1, 22050, 16, Pcm16(Square(frames, 1, amplitude)));
}

// A record with every field set to zero, then the constructor's values.
inline SoundParams Record() {
  SoundParams p{};
  p.handle = 0;
  p.value = 0.0f;
  p.maxDistance = 0.0f;
  return p;
}

// Peak levels of the left and right channels of a mix.
struct Peaks {
  int left = 0;
  int right = 0;
  int Max() const { return left > right ? left : right; }
};

inline Peaks Measure(const std::vector<int16_t>& mix) {
  Peaks p;
  for (size_t i = 0; i + 1 < mix.size(); i += 2) {
    p.left = std::max(p.left, std::abs(static_cast<int>(mix[i])));
    p.right = std::max(p.right, std::abs(static_cast<int>(mix[i + 1])));
  }
  return p;
}

// Dither can leave a bit or two in a silent mix.
constexpr int kSilence = 8;

// A back end on the loopback output with its files in a scratch folder.
class LoopbackSound : public testing::Test {
protected:
  void SetUp() override { Open(1, 16); }

  void Open(int32_t quality, int32_t pool) {
    sound.reset(new DXSound(nullptr, nullptr));
    sound->SetOutputKind(DXSound::kOutputLoopback);
    ASSERT_EQ(sound->Init(nullptr, quality, pool), 1);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    WriteWholeFile(path, bytes);
    return path;
  }

  // Loads a file and returns its sample index (-1 on failure).
  int32_t Load(const std::string& path) {
    SoundParams p = Record();
    p.name = path.c_str();
    sound->PostCommand(SC_LoadSound, &p);
    return p.sample;
  }

  int32_t CreateEmitter(float minDistance, float maxDistance) {
    SoundParams p = Record();
    p.value = minDistance;
    p.maxDistance = maxDistance;
    p.handle = -1;
    sound->PostCommand(SC_CreateEmitter, &p);
    return p.handle;
  }

  void Play(int32_t code, int32_t handle, int32_t sample, int32_t flag = 0) {
    SoundParams p = Record();
    p.handle = handle;
    p.sample = sample;
    p.flag = flag;
    sound->PostCommand(code, &p);
  }

  void MoveEmitter(int32_t handle, float x, float y, float z) {
    SoundParams p = Record();
    p.handle = handle;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    sound->PostCommand(SC_SetEmitterPosition, &p);
  }

  // Listener at the origin looking along front, y up.
  void Listen(float fx, float fy, float fz) {
    SoundListener l{};
    l.front[0] = fx;
    l.front[1] = fy;
    l.front[2] = fz;
    l.top[1] = 1.0f;
    sound->PostCommand(SC_SetListenerPosition, &l);
    sound->PostCommand(SC_SetListenerOrientation, &l);
    sound->PostCommand(SC_SetListenerVelocity, &l);
  }

  std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> mix(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(sound->Render(mix.data(), frames));
    return mix;
  }

  ScratchDir dir;
  std::unique_ptr<DXSound> sound;
};
