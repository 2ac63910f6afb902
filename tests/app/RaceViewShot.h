#pragma once
// What the race view render tests share: the sample race content copied
// into a game folder, a screenshot read back as pixels, the way from a world
// point (or a projected runner point) to a pixel of the screenshot, and
// colour tests with tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "scene/Projection.h"
#include "tests/app/AppTestSupport.h"

namespace racetest {

// The race content folders of the sample data and its fallback picture,
// copied below folder.
inline bool CopyRaceContent(const std::string& folder) {
  std::error_code e;
  for (const char* sub : {"msh", "Textures", "Sounds"}) {
    const std::string from = apptest::SourceDir() + "/data/" + sub;
    if (!std::filesystem::exists(from)) continue;
    std::filesystem::copy(from, folder + "/" + sub,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          e);
    if (e) return false;
  }
  // The picture shown for one that cannot be read.
  std::filesystem::copy_file(apptest::SourceDir() + "/data/null.tga", folder + "/null.tga",
                             std::filesystem::copy_options::overwrite_existing, e);
  return !e;
}

// A screenshot's pixels, 0xAARRGGBB, rows from the top.
struct Shot {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  bool Valid() const { return width > 0 && height > 0; }
  uint32_t At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0;
  }
};

// An uncompressed 24- or 32-bit TGA file.
inline Shot ReadScreenshot(const std::string& file) {
  Shot shot;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 18 || bytes[2] != 2) return shot;
  const int32_t w = bytes[12] | (bytes[13] << 8);
  const int32_t h = bytes[14] | (bytes[15] << 8);
  const int32_t depth = bytes[16] / 8;
  const bool topDown = (bytes[17] & 0x20) != 0;
  const size_t start = 18 + bytes[0];
  if ((depth != 3 && depth != 4) || bytes.size() < start + static_cast<size_t>(w) * h * depth) return shot;
  shot.width = w;
  shot.height = h;
  shot.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t row = 0; row < h; ++row) {
    const int32_t y = topDown ? row : h - 1 - row;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &bytes[start + (static_cast<size_t>(row) * w + x) * depth];
      shot.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
  }
  return shot;
}

// A copy of the screenshot where a developer can look at it.
inline void KeepForViewing(const std::string& file) {
  std::error_code e;
  const std::string folder = testing::TempDir() + "race_view_shots";
  std::filesystem::create_directories(folder, e);
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test != nullptr ? test->name() : "shot") + "_" +
                           std::filesystem::path(file).filename().string();
  std::filesystem::copy_file(file, folder + "/" + name, std::filesystem::copy_options::overwrite_existing, e);
}

// Pixels read back from a renderer, kept as a picture a developer can view.
inline void KeepPixelsForViewing(const Shot& shot, const std::string& name) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(shot.width & 255);
  bytes[13] = static_cast<char>(shot.width >> 8);
  bytes[14] = static_cast<char>(shot.height & 255);
  bytes[15] = static_cast<char>(shot.height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x20;  // rows from the top
  for (uint32_t p : shot.pixels)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((p >> (8 * i)) & 255));
  const std::string file = testing::TempDir() + name;
  std::ofstream(file, std::ios::binary) << bytes;
  KeepForViewing(file);
}

// From the view's projection to the screenshot's pixels.
struct Screen {
  const Projection& projection;
  int32_t width;
  int32_t height;
  Screen(const Projection& p, const Shot& shot) : projection(p), width(shot.width), height(shot.height) {}

  // A point (x / z, y / z, y down) as the race view projects runners.
  bool FromProjected(const Vector3& p, int32_t* px, int32_t* py) const {
    if (p.x >= 4999.0f) return false;
    const float nx = p.x * projection.cot;
    const float ny = p.y * projection.cot * projection.aspect;
    *px = static_cast<int32_t>((nx + 1.0f) * 0.5f * static_cast<float>(width));
    *py = static_cast<int32_t>((ny + 1.0f) * 0.5f * static_cast<float>(height));
    return *px >= 0 && *py >= 0 && *px < width && *py < height;
  }
  bool ToPixel(const Vector3& world, int32_t* px, int32_t* py) const {
    Vector3 v;
    if (!projection.TestSphere(world, 0.01f, &v) || v.z <= 0.0f) return false;
    return FromProjected(Vector3(v.x / v.z, -v.y / v.z, 0.0f), px, py);
  }
};

inline int R(uint32_t c) { return static_cast<int>((c >> 16) & 255); }
inline int G(uint32_t c) { return static_cast<int>((c >> 8) & 255); }
inline int B(uint32_t c) { return static_cast<int>(c & 255); }

inline bool IsSky(uint32_t c) { return B(c) > 120 && B(c) > R(c) + 30 && B(c) >= G(c); }
// Lit sand: a pale yellow-brown.
inline bool IsSand(uint32_t c) { return R(c) > 90 && R(c) >= G(c) && G(c) * 4 > R(c) * 3 && B(c) < G(c); }
// Lit turf: green well above red and blue (and so not sand).
inline bool IsTurf(uint32_t c) { return G(c) > 60 && G(c) > R(c) + 25 && G(c) > B(c) + 40; }
inline bool IsRed(uint32_t c) { return R(c) > 90 && R(c) > G(c) * 2 && R(c) > B(c) * 2; }
// The start car's wings: white (lit to a light grey) or red.
inline bool IsGateWing(uint32_t c) {
  const int lo = std::min(R(c), std::min(G(c), B(c)));
  const int hi = std::max(R(c), std::max(G(c), B(c)));
  return (lo > 140 && hi - lo < 30) || IsRed(c);
}
inline bool IsHurdleGreen(uint32_t c) { return G(c) > R(c) + 15 && G(c) > B(c) + 15; }
inline int Light(uint32_t c) { return R(c) + G(c) + B(c); }
// A rain streak: a one-pixel vertical line lighter than both its sides.
inline bool IsRainStreakAt(const Shot& shot, int32_t x, int32_t y) {
  const int c = Light(shot.At(x, y));
  return x > 0 && x + 1 < shot.width && c - Light(shot.At(x - 1, y)) > 45 && c - Light(shot.At(x + 1, y)) > 45;
}

// True when a pixel within radius of (x, y) passes test.
template <class Test>
bool Near(const Shot& shot, int32_t x, int32_t y, int32_t radius, Test test) {
  for (int32_t dy = -radius; dy <= radius; ++dy)
    for (int32_t dx = -radius; dx <= radius; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < shot.width && y + dy < shot.height && test(shot.At(x + dx, y + dy)))
        return true;
  return false;
}

}  // namespace racetest
