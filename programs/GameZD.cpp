// GameZD: the game. Built a second time as GameZD7 (ZD_DIRECTX7_BUILD
// defined), the same game drawing through the DirectX 7 build's renderer.
//
//   GameZD [game options] [--frames N] [--seconds S] [--replay FILE] [--record FILE]
//
// Runs in the game's folder (the current directory): "Database/Local.bdb",
// "scripts/game.bnd" or "Zandrel.bxe" (with "Zandrel.bxe.names", the names
// of its functions, which the game writes beside it), and the game's data
// beside them; the
// log goes to "Zandrel.log" there and to stderr.
//
// The game options ("-host", "-join ADDRESS", "-login NAME", "-password
// TEXT", "-gamepassword TEXT", "-port N", "-raceport N", "-raceclientport N",
// "-logintimeout S", "-mode N", "-world NAME", "-spline NAME", "-setupalone")
// reach the game as its command line. --frames and --seconds bound the run (tests,
// scripted runs): after N frames, or S seconds, the game quits as if its
// window had been closed. --replay plays the mouse and key messages of a
// replay file at their frames; --record writes the session's input into
// one (the file format is in platform/sdl/InputReplay.h). With no display
// (no DISPLAY or WAYLAND_DISPLAY) the window is made by SDL's offscreen
// driver. --help prints the usage.
//
// Exit status: 0 after a normal quit; 255 (-1) when the start-up failed;
// 1 on a script run-time error; 2 on a bad command line or replay file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/GameBuild.h"
#include "app/WinMain.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "platform/ProgramSignals.h"
#include "platform/sdl/InputReplay.h"

namespace {

#ifdef ZD_DIRECTX7_BUILD
constexpr GameBuildKind kBuild = GameBuildKind::kDirectX7;
#else
constexpr GameBuildKind kBuild = GameBuildKind::kGame;
#endif

// SW_SHOWNORMAL: the window is shown as made.
constexpr int kShowNormal = 1;

bool ReadCount(const char* text, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v <= 0 || v > 100000000L) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ReadSeconds(const char* text, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v > 0.0) || v > 1e7) return false;
  *out = v;
  return true;
}

// The game's words joined into one command line; a word with a blank, or an
// empty word, is quoted so that it stays one word.
void AppendWord(std::string& line, const char* word) {
  if (!line.empty()) line += ' ';
  const bool quote = word[0] == '\0' || std::strchr(word, ' ') != nullptr;
  if (quote) line += '"';
  line += word;
  if (quote) line += '"';
}

constexpr const char* kUsage =
    "usage: %s [-host | -join ADDRESS] [-login NAME] [-password TEXT] [-gamepassword TEXT]\n"
    "       [-port N] [-raceport N] [-raceclientport N] [-logintimeout S] [-mode N]\n"
    "       [-world NAME] [-spline NAME] [-setupalone] [--frames N] [--seconds S]\n"
    "       [--replay FILE] [--record FILE]\n"
    "Runs in the game's folder: Database/Local.bdb, scripts/game.bnd or Zandrel.bxe\n"
    "and the game's data; the log goes to Zandrel.log there and to stderr.\n"
    "Network game: -host hosts it, -join ADDRESS joins the host at ADDRESS.\n"
    "  -port N             the game's TCP port (3032)\n"
    "  -raceport N         the UDP port of the host's races (3033)\n"
    "  -raceclientport N   the UDP port of a joiner's race view (3034; 0: any free)\n"
    "  -logintimeout S     seconds a connection has to log in on the host (10)\n"
    "  -login NAME         the player's login (a joiner's player)\n"
    "  -password TEXT      the player's own password (never shown or logged);\n"
    "                      on a host without -gamepassword, the game's password\n"
    "  -gamepassword TEXT  the game's password: a host's for his game, a joiner's\n"
    "                      for the game he joins (never shown or logged)\n";

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    const char* slash = std::strrchr(argv[0], '/');
    std::printf(kUsage, slash != nullptr ? slash + 1 : argv[0]);
    return 0;
  }
  RunLimit limit;
  platform::InputReplay replay;
  platform::InputRecorder recorder;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) {
      if (i + 1 >= argc || !ReadCount(argv[i + 1], &limit.frames)) {
        std::fprintf(stderr, "GameZD: --frames needs a number of frames\n");
        return 2;
      }
      ++i;
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      if (i + 1 >= argc || !ReadSeconds(argv[i + 1], &limit.seconds)) {
        std::fprintf(stderr, "GameZD: --seconds needs a number of seconds\n");
        return 2;
      }
      ++i;
    } else if (std::strcmp(argv[i], "--replay") == 0) {
      if (i + 1 >= argc || !replay.Load(argv[i + 1])) {
        std::fprintf(stderr, "GameZD: --replay needs a replay file: %s\n",
                     i + 1 < argc ? replay.error().c_str() : "none given");
        return 2;
      }
      limit.replay = &replay;
      ++i;
    } else if (std::strcmp(argv[i], "--record") == 0) {
      if (i + 1 >= argc || !recorder.Open(argv[i + 1])) {
        std::fprintf(stderr, "GameZD: --record needs a file it can write\n");
        return 2;
      }
      limit.recorder = &recorder;
      ++i;
    } else if (std::strchr(argv[i], '"') != nullptr) {
      // The command line cannot carry a double quote inside a word.
      std::fprintf(stderr, "GameZD: a word of the command line holds a double quote\n");
      return 2;
    } else {
      AppendWord(commandLine, argv[i]);
    }
  }
  SetDebugOutputToStderr(true);
  return WinMain(nullptr, nullptr, commandLine.c_str(), kShowNormal, &limit, &GetGameBuild(kBuild));
}
