// Text of 1,000 glyphs a frame in the renderers' font ("Arial" 14 x 10 from
// data/fonts): laid out into screen quads alone, and laid out and drawn by
// the text command on the OpenGL renderer (headless on llvmpipe when there
// is no display), each against the 20 ms frame. Times are per frame, in
// microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "platform/gl/GlPlatform.h"
#include "render/GraphicCommand.h"
#include "render/RenderRecords.h"
#include "render/gl/DirectXGraphic.h"
#include "render/glstate/GlTextFont.h"
#include "render/text/GlyphSheetFont.h"
#include "render/text/TextQuads.h"

namespace {

// Twenty lines of 50 glyphs: 1,000 glyphs a frame.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 20; ++i) {
      std::string line = "Course " + std::to_string(i) + ": Cr\xE8me Br\xFBl\xE9\x65 en t\xEAte, 2 850 m";
      while (line.size() < 50) line += ' ';
      out.push_back(line.substr(0, 50));
    }
    return out;
  }();
  return lines;
}

// The fonts are read relative to the start directory: data/ here.
void UseDataDirectory() {
  static const bool done = [] {
    if (chdir(ZD_SOURCE_ROOT "/data") == 0) SaveStartDirectory();
    return true;
  }();
  (void)done;
}

void BM_TextLayout1000Glyphs(benchmark::State& state) {
  UseDataDirectory();
  GlyphSheetFont font;
  if (!font.Load(GlTextFont::kFontName)) {
    state.SkipWithError("no text font in data/fonts");
    return;
  }
  std::vector<TextVertex> vertices;
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < Lines().size(); ++i) {
      TextBox box;
      box.left = 4;
      box.top = 4 + 16 * int32_t(i);
      box.width = box.height = GlTextFont::kBoxSize;
      glyphs += BuildTextQuads(font, Lines()[i].c_str(), box, 0xFFFFFFFFu, &vertices);
      benchmark::DoNotOptimize(vertices.data());
    }
  }
  state.counters["glyphs/frame"] = benchmark::Counter(double(glyphs) / double(state.iterations()));
}
BENCHMARK(BM_TextLayout1000Glyphs)->Unit(benchmark::kMicrosecond);

void BM_TextDrawn1000GlyphsOnOpenGL(benchmark::State& state) {
  UseDataDirectory();
  std::string error;
  if (!gl::StartVideo(&error)) {
    state.SkipWithError(("no video: " + error).c_str());
    return;
  }
  void* window = gl::CreateHiddenWindow(640, 480, true, &error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  {
    DirectXGraphic renderer(64, 64);
    renderer.SetCursorSize(0);
    if (renderer.Init(0, 0, window, 32, 0, 16, 0, 1, 640, 480, 0) != 1) {
      state.SkipWithError("no OpenGL device");
    } else {
      std::vector<TextDesc> texts;
      for (size_t i = 0; i < Lines().size(); ++i)
        texts.push_back({4.0f, 4.0f + 16.0f * float(i), 0xFFFFFF00u, Lines()[i].c_str()});
      uint32_t pixel = 0;
      for (auto _ : state) {
        renderer.Command(GC_BeginFrame);
        for (TextDesc& t : texts) renderer.Command(GC_DrawText, &t);
        renderer.Command(GC_EndFrame);
        // Reading a pixel back waits for the drawing to finish.
        renderer.ReadBackBuffer(0, 0, 1, 1, &pixel);
      }
      benchmark::DoNotOptimize(pixel);
    }
  }
  gl::DestroyWindow(window);
}
BENCHMARK(BM_TextDrawn1000GlyphsOnOpenGL)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
