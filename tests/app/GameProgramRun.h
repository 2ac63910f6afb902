#pragma once
// A game program run headless on a copy of the sample game, as the program
// tests run it: the tests' fixture, the copy, the run with its output and
// exit status, the horses its log says were bought, and the screenshots it
// takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"

namespace apptest {

struct ProgramRun {
  std::string output;  // stdout and stderr
  int status = -1;
  bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
};

// The program run in the folder; wrapper, when given, is a command that runs
// the program it is given with its arguments.
inline ProgramRun RunProgram(const std::string& program, const std::string& folder, const std::string& arguments,
                             const std::string& videoDriver = "offscreen", const std::string& wrapper = "") {
  ProgramRun r;
  const std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=" + videoDriver + " ALSOFT_DRIVERS=null " +
                              wrapper + " '" + program + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.output += buffer;
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The frames a replayed run is given past its replay's last message: the
// replay ends with the quit that ends the run, so they are only reached
// when it did not quit.
inline constexpr long kReplayMarginFrames = 500;

// The arguments that play the replay file (a path) and bound the run by the
// replay's own clock, never by the wall clock: at most kReplayMarginFrames
// frames (20 ms of game time each) after the replay's last message, so the
// same game is played to the same point however slowly a loaded machine
// runs it.
inline std::string ReplayArguments(const std::string& file) {
  std::istringstream lines(ReadFile(file));
  long last = 0;
  std::string line;
  while (std::getline(lines, line)) {
    char* end = nullptr;
    const long frame = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str()) last = std::max(last, frame);
  }
  return "--replay '" + file + "' --frames " + std::to_string(last + kReplayMarginFrames);
}

// A test of a game program (GameZD unless named) run on its own fresh
// folder: skipped where the program is not built or no OpenGL device can be
// had. Prepare fills the folder before each test (it stays empty by
// default).
class GameProgramTest : public ::testing::Test {
protected:
  explicit GameProgramTest(const char* name = "GameZD") : name_(name) {}

  void SetUp() override {
    program_ = BinaryDir() + "/bin/" + name_;
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << name_ << " is not built";
    SKIP_WITHOUT_OPENGL();
    ASSERT_FALSE(folder_.path.empty());
    Prepare();
  }
  virtual void Prepare() {}

  // The sample's local settings, scripts and game databases in the folder,
  // without its pictures, sounds and race worlds.
  void CopySettingsScriptsAndGame() const {
    for (const char* part : {"Database", "scripts", "game"})
      std::filesystem::copy(SourceDir() + "/data/" + part, folder_ / part, std::filesystem::copy_options::recursive);
  }

  // The program run in the folder; wrapper, when given, is a command that
  // runs the program it is given with its arguments.
  ProgramRun Run(const std::string& arguments, const std::string& videoDriver = "offscreen",
                 const std::string& wrapper = "") const {
    return RunProgram(program_, folder_.path, arguments, videoDriver, wrapper);
  }
  // The same, its output added to *output; returns its exit status.
  int Run(const std::string& arguments, std::string* output) const {
    const ProgramRun r = Run(arguments);
    *output += r.output;
    return r.status;
  }

  GameFolder folder_;
  std::string program_;

private:
  std::string name_;
};

// The horses bought at the market in a run's log, in the order bought: the
// names of "Zandrel: answered the advert of NAME" lines.
inline std::vector<std::string> HorsesBought(const std::string& log) {
  const std::string marker = "Zandrel: answered the advert of ";
  std::vector<std::string> names;
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t start = at + marker.size();
    names.push_back(log.substr(start, log.find('\n', start) - start));
  }
  return names;
}

// A screenshot of the game: a TGA of 16-bit pixels (5 bits a channel).
struct Screenshot {
  int32_t width = 0, height = 0;
  bool topDown = false;
  std::string pixels;
  bool Load(const std::string& file) {
    const std::string t = apptest::ReadFile(file);
    if (t.size() < 18 || static_cast<uint8_t>(t[16]) != 16) return false;
    width = static_cast<uint8_t>(t[12]) | static_cast<uint8_t>(t[13]) << 8;
    height = static_cast<uint8_t>(t[14]) | static_cast<uint8_t>(t[15]) << 8;
    topDown = (static_cast<uint8_t>(t[17]) & 0x20) != 0;
    pixels = t.substr(18 + static_cast<uint8_t>(t[0]));
    return pixels.size() >= static_cast<size_t>(width) * height * 2;
  }
  // The red, green and blue of a pixel, 0 to 31 each.
  void Rgb(int32_t x, int32_t y, int32_t* c) const {
    const int32_t row = topDown ? y : height - 1 - y;
    const size_t o = (static_cast<size_t>(row) * width + x) * 2;
    const uint32_t v = static_cast<uint8_t>(pixels[o]) | static_cast<uint8_t>(pixels[o + 1]) << 8;
    c[0] = (v >> 10) & 31;
    c[1] = (v >> 5) & 31;
    c[2] = v & 31;
  }
  // Pixels of the rectangle that are near white (text), not black, or dark
  // (every channel at most most).
  int32_t BrightIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    return CountIf(x0, y0, x1, y1, [](const int32_t* c) { return c[0] >= 24 && c[1] >= 24 && c[2] >= 24; });
  }
  int32_t LitIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    return CountIf(x0, y0, x1, y1, [](const int32_t* c) { return c[0] >= 2 || c[1] >= 2 || c[2] >= 2; });
  }
  int32_t DarkIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t most) const {
    return CountIf(x0, y0, x1, y1, [most](const int32_t* c) { return c[0] <= most && c[1] <= most && c[2] <= most; });
  }
  // Pixels of the rectangle in the title band's gold (red well above blue).
  int32_t GoldIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    return CountIf(x0, y0, x1, y1, [](const int32_t* c) { return c[0] >= 8 && c[0] >= c[2] + 5; });
  }
  // Pixels of the rectangle that differ from the pixel (bx, by) and their
  // mean colour.
  int32_t NotLike(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t bx, int32_t by, int32_t* mean) const {
    int32_t b[3];
    Rgb(bx, by, b);
    int64_t sum[3] = {0, 0, 0};
    const int32_t n = CountIf(x0, y0, x1, y1, [&](const int32_t* c) {
      if (std::abs(c[0] - b[0]) + std::abs(c[1] - b[1]) + std::abs(c[2] - b[2]) <= 3) return false;
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
      return true;
    });
    for (int k = 0; k < 3; ++k) mean[k] = n > 0 ? static_cast<int32_t>(sum[k] / n) : 0;
    return n;
  }
  template <typename Test>
  int32_t CountIf(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Test test) const {
    int32_t n = 0;
    for (int32_t y = y0; y < y1 && y < height; ++y)
      for (int32_t x = x0; x < x1 && x < width; ++x) {
        int32_t c[3];
        Rgb(x, y, c);
        if (test(c)) ++n;
      }
    return n;
  }
};

}  // namespace apptest
