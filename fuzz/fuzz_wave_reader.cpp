// libFuzzer target: arbitrary bytes opened as a RIFF/WAVE sound, its format
// read and its data copied out in uneven pieces.
//
// Seeds: run once with ZD_WAVE_SEEDS=<folder> set; the target writes short
// sounds there through the engine's wave writer (PCM of 8 and 16 bits, mono
// and stereo, and a compressed format with extra format bytes) and exits:
//   ZD_WAVE_SEEDS=corpus build-fuzz/bin/fuzz_wave_reader
//   build-fuzz/bin/fuzz_wave_reader corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "sound/WaveFile.h"

namespace {

// Writes name in dir with format and frames sample frames of a ramp.
void WriteSeed(const std::string& dir, const char* name, const WaveFormat& format, const std::vector<uint8_t>& extra,
               uint32_t frames) {
  std::vector<uint8_t> record(sizeof(WaveFormat) + extra.size());
  WaveFormat head = format;
  head.extraSize = static_cast<uint16_t>(extra.size());
  std::memcpy(record.data(), &head, sizeof head);
  if (!extra.empty()) std::memcpy(record.data() + sizeof head, extra.data(), extra.size());
  std::vector<uint8_t> data(static_cast<size_t>(frames) * format.blockAlign);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37u);
  WaveFile wave(nullptr);
  if (wave.Open((dir + "/" + name).c_str(), reinterpret_cast<const WaveFormat*>(record.data()), 0) != WAVE_OK)
    return;
  wave.Write(data.data(), data.size());
  wave.Close();
}

WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  WaveFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  f.bitsPerSample = bits;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  if (const char* dir = std::getenv("ZD_WAVE_SEEDS")) {
    WriteSeed(dir, "mono8.wav", Pcm(1, 11025, 8), {}, 40);
    WriteSeed(dir, "stereo16.wav", Pcm(2, 22050, 16), {}, 24);
    // IMA ADPCM: one block of 256 bytes, its samples per block as the extra
    // bytes; an odd count of extra bytes makes the writer pad the chunk.
    WaveFormat adpcm;
    adpcm.formatTag = 0x11;
    adpcm.channels = 1;
    adpcm.samplesPerSec = 11025;
    adpcm.avgBytesPerSec = 5588;
    adpcm.blockAlign = 256;
    adpcm.bitsPerSample = 4;
    WriteSeed(dir, "adpcm.wav", adpcm, {0xF9, 0x01}, 1);
    WriteSeed(dir, "odd-extra.wav", adpcm, {0xF9, 0x01, 0x07}, 1);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveFile wave(nullptr);
  if (wave.OpenImage(data, size, "fuzz") != WAVE_OK) return 0;
  const WaveFormat* format = wave.Format();
  // The extra format bytes lie inside the copy the reader made.
  const volatile uint8_t* extra = reinterpret_cast<const uint8_t*>(format) + sizeof(WaveFormat);
  uint32_t sum = 0;
  for (uint16_t i = 0; i < format->extraSize; ++i) sum += extra[i];
  uint8_t buffer[61];
  size_t total = 0, n;
  while ((n = wave.Read(buffer, sizeof(buffer) - (total % 7))) > 0) total += n;
  if (total != wave.DataSize()) __builtin_trap();
  (void)sum;
  return 0;
}
