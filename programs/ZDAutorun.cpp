// ZDAutorun: the launcher. Shows Play, Options, Install and Quit over the
// game's picture, with captions in the user's language, and starts the
// installed game, the game with its setup dialog first, or the installer.
//
//   ZDAutorun [--registry DIR] [--installer PATH] [--frames N]
//
// Runs in its own folder (the current directory): the captions come from
// "Local.bdb" there, and the installer is "Setup" there unless --installer
// names another program. The game's install folder is the value "Gamedir"
// of the key "Software\Brimlox\Zandrel\1.00.000" of the registry stand-in:
// the file Software/Brimlox/Zandrel/1.00.000 (lines "Gamedir=/folder")
// below $XDG_CONFIG_HOME, else ~/.config, or below --registry DIR. The
// user's language is that of the locale (LC_ALL, LC_MESSAGES, LANG).
// --frames N ends the launcher after N turns of its message loop (tests);
// --help prints the usage on stdout.
// With no display (no DISPLAY or WAYLAND_DISPLAY) the window is made by
// SDL's offscreen driver.
//
// Exit status: 0 after the dialog closed (or the game started); 1 when the
// window could not be made; 2 on a bad command line. The reason of a failure
// goes to stderr.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "launcher/LanguageColumn.h"
#include "launcher/LauncherSettings.h"
#include "launcher/RegistryKey.h"
#include "launcher/SpawnProgramStarter.h"
#include "launcher/ZDAutorunApp.h"
#include "platform/ProgramSignals.h"

namespace {

bool ReadCount(const char* text, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v <= 0 || v > 100000000L) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

constexpr const char* kUsage = "usage: ZDAutorun [--registry DIR] [--installer PATH] [--frames N]\n";
constexpr const char* kHelp =
    "\n"
    "Shows Play, Options, Install and Quit; Play starts GameZD in the game's\n"
    "folder, Options starts it with its setup dialog first (-setupalone).\n"
    "\n"
    "The game's folder is the line \"Gamedir=FOLDER\" of the settings file\n"
    "  DIR/Software/Brimlox/Zandrel/1.00.000\n"
    "where DIR is --registry DIR, else $XDG_CONFIG_HOME, else ~/.config; a\n"
    "relative FOLDER counts from the current folder, an empty one is the\n"
    "current folder itself. With no such file the game counts as not installed.\n"
    "Install runs \"Setup\" in the current folder (or --installer PATH); with no\n"
    "installer shipped, write the settings file by hand, for example\n"
    "  mkdir -p ~/.config/Software/Brimlox/Zandrel\n"
    "  echo Gamedir=$PWD/build/game > ~/.config/Software/Brimlox/Zandrel/1.00.000\n"
    "\n"
    "The captions come from Local.bdb in the current folder, in the locale's\n"
    "language (LC_ALL, LC_MESSAGES, LANG). --frames N ends after N turns of\n"
    "the message loop (tests).\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "ZDAutorun: %s\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  SetDebugOutputToStderr(true);
  // Why the window could not be made, or a program not started, is told on
  // stderr.
  SetLogMask(1);
  LauncherSettings settings;
  settings.registryRoot = DefaultRegistryRoot();
  settings.languageId = UserDefaultLanguageId();
  int32_t frames = 0;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
    if (std::strcmp(argv[i], "--registry") == 0) {
      if (!hasValue) return Usage("--registry needs a folder");
      settings.registryRoot = argv[++i];
    } else if (std::strcmp(argv[i], "--installer") == 0) {
      if (!hasValue) return Usage("--installer needs a program");
      settings.installer = argv[++i];
    } else if (std::strcmp(argv[i], "--frames") == 0) {
      if (!hasValue || !ReadCount(argv[i + 1], &frames)) return Usage("--frames needs a number of turns");
      ++i;
    } else {
      return Usage((std::string("unknown option ") + argv[i]).c_str());
    }
  }
  SpawnProgramStarter starter;
  ZDAutorunApp app(settings, starter);
  return app.InitInstance(frames);
}
