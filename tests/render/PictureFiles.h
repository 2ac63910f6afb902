#pragma once
// Small pictures and files for the picture tests.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "render/picture/TgaCodec.h"
#include "tests/core/ScratchDir.h"

// A TGA file's bytes: an idLength-byte ID field, then raw pixel bytes of the
// given depth (and for 8 bits a palette first).
inline std::string TgaBytes(int width, int height, int depth, const std::string& pixels,
                            int idLength = 0, const std::string& palette = "") {
  std::string bytes(18, '\0');
  bytes[0] = static_cast<char>(idLength);
  bytes[2] = 2;
  bytes[12] = static_cast<char>(width & 0xFF);
  bytes[13] = static_cast<char>(width >> 8);
  bytes[14] = static_cast<char>(height & 0xFF);
  bytes[15] = static_cast<char>(height >> 8);
  bytes[16] = static_cast<char>(depth);
  bytes += std::string(idLength, 'i');
  return bytes + palette + pixels;
}

// A 32-bit TGA file of the given words.
inline std::string Tga32(int width, int height, const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), width, height, 0, false, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A 32-bit TGA of one colour.
inline std::string TgaFilled(int width, int height, uint32_t colour) {
  return Tga32(width, height, std::vector<uint32_t>(size_t(width) * height, colour));
}

// Makes a folder the start directory while it lives (for "null.tga" and
// start-relative names).
struct StartDirectoryIn {
  std::string saved;
  explicit StartDirectoryIn(const std::string& dir) : saved(GetStartDirectory()) {
    if (::chdir(dir.c_str()) == 0) SaveStartDirectory();
  }
  ~StartDirectoryIn() {
    if (::chdir(saved.c_str()) == 0) SaveStartDirectory();
  }
};
