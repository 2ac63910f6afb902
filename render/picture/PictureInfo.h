#pragma once
// What a picture load is asked to do (halvings, target format, colourising)
// and what it tells back (sizes and their exponents).
#include <cstdint>

// Target formats of a load (not the texture format codes).
constexpr int32_t PICFMT_ARGB8888 = 1;
constexpr int32_t PICFMT_ARGB4444 = 4;
constexpr int32_t PICFMT_ARGB1555 = 8;
constexpr int32_t PICFMT_RGB565 = 16;

struct PictureInfo {
  int32_t bitDepth = 0;  // of the file
  int32_t targetFormat = PICFMT_ARGB8888;
  int32_t width = 0;     // of the result
  int32_t height = 0;
  int32_t widthExponent = 0;   // halvings until the width is at most 1
  int32_t heightExponent = 0;
  int32_t fileWidth = 0;
  int32_t fileHeight = 0;
  int32_t spare = 0;
  int32_t halvings = 0;  // how many times the load halves the picture
  int32_t spare2 = 0;
  int32_t noEdgeCopy = 0;  // non-zero: no edge copy before each halving
  float hue = -1.0f;       // degrees; -1.0 = no colourising
  float saturation = -1.0f;
  float lightnessOffset = -1.0f;
  // Set by a load that found neither the picture nor a packed variant and
  // read the fallback picture in its place.
  bool fallback = false;

  void Init() { *this = PictureInfo(); }
};

// The number of times v can be halved before it is at most 1.
int32_t SizeExponent(int32_t v);
