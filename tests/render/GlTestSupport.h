#pragma once
// What the tests of the OpenGL renderer share: a hidden window for each
// renderer, the answer to whether this machine can make an OpenGL context at
// all (the tests skip, saying why, only when it cannot), pixel reads and a
// few vertex layouts.
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl/GlPlatform.h"
#include "render/gl/DirectXGraphic.h"

namespace gltest {

// Keeps every library loaded so far in memory to the end of the process:
// the driver's allocations then stay reachable, and the leak check at exit
// sees them with their names instead of as leaks of unloaded code.
inline void KeepLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        if (info->dlpi_name && info->dlpi_name[0] == '/')
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// Empty when a context can be made here; else why not. Asked once.
inline const std::string& NoContextReason() {
  static const std::string reason = [] {
    std::string error;
    if (!gl::StartVideo(&error)) return "no video layer: " + error;
    // The window holds the driver loaded while it is pinned.
    void* holder = gl::CreateHiddenWindow(16, 16, true);
    gl::AdapterProperties properties;
    const bool ok = gl::ProbeAdapter(&properties, &error);
    KeepLoadedLibraries();
    gl::DestroyWindow(holder);
    // Video stays started for the process: the driver is loaded once.
    return ok ? std::string() : "no OpenGL context can be made: " + error;
  }();
  return reason;
}

#define SKIP_WITHOUT_GL()                                                        \
  do {                                                                           \
    if (!gltest::NoContextReason().empty())                                      \
      GTEST_SKIP() << "OpenGL tests skipped: " << gltest::NoContextReason();     \
  } while (0)

// A hidden window of its own for each renderer.
struct Window {
  void* handle = nullptr;
  Window(int32_t width, int32_t height, bool forContexts = true) {
    handle = gl::CreateHiddenWindow(width, height, forContexts);
  }
  ~Window() { gl::DestroyWindow(handle); }
};

// A renderer on a window of width x height, initialised windowed with a
// 16-bit depth buffer.
struct Rig {
  int32_t width;
  int32_t height;
  Window window;
  std::unique_ptr<DirectXGraphic> renderer;
  Rig(int32_t w = 64, int32_t h = 48, int32_t depthBits = 16, int32_t stencilBits = 0)
      : width(w), height(h), window(w, h), renderer(std::make_unique<DirectXGraphic>(64, 64)) {
    // No cursor quad over the pictures the tests read.
    renderer->SetCursorSize(0);
    renderer->Init(0, 0, window.handle, 32, 0, depthBits, stencilBits, 1, w, h, 0);
  }
  DirectXGraphic& operator*() { return *renderer; }
  DirectXGraphic* operator->() { return renderer.get(); }
  uint32_t Pixel(int32_t x, int32_t y) {
    uint32_t p = 0;
    renderer->ReadBackBuffer(x, y, 1, 1, &p);
    return p;
  }
};

// Colour channels within tolerance of each other (alpha not compared).
inline ::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "colour 0x%06X, expected 0x%06X (+-%d)", actual & 0xFFFFFF,
                    expected & 0xFFFFFF, tolerance);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Vertices of format 0x152: position, normal, diffuse, one coordinate pair.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
constexpr uint32_t kLitFormat = 0x152;
static_assert(sizeof(LitVertex) == 36);

// Vertices of format 0x142: position, diffuse, one coordinate pair.
struct PlainVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(PlainVertex) == 24);

}  // namespace gltest
