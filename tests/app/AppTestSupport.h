#pragma once
// Helpers of the application tests: a scratch game folder (the current
// directory while a test runs), the headless drivers, the sample local
// settings, small game scripts, and the log lines and start-up steps seen.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/TestPaths.h"
#include "app/GameApp.h"
#include "core/Log.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "render/gl/DirectXGraphic.h"

namespace apptest {

// No window on a screen and no sound card, whatever the machine has.
inline void UseHeadlessDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
}

// Empty when this machine can make the game's OpenGL device headless (a
// window of the game's kind and a renderer initialised on it); else why not.
// Asked once.
inline const std::string& NoOpenGLReason() {
  static const std::string reason = [] {
    UseHeadlessDrivers();
    if (!platform::StartVideo()) return std::string("no video: ") + platform::VideoStartError();
    std::string why;
    {
      platform::SdlWindow window;
      if (!window.Create("probe", 0, 0, 16, 16, nullptr, nullptr, platform::SdlWindow::kOpenGL)) {
        why = std::string("no OpenGL window: ") + window.Error();
      } else {
        platform::KeepLoadedLibraries();
        DirectXGraphic renderer(8, 8);
        if (renderer.Init(0, 0, window.NativeHandle(), 32, 0, 16, 0, 1, 16, 16, 0) == 0)
          why = "no OpenGL device on the " + std::string(platform::VideoDriverName()) + " driver";
        platform::KeepLoadedLibraries();
      }
    }
    platform::StopVideo();
    return why;
  }();
  return reason;
}

#define SKIP_WITHOUT_OPENGL()                                                   \
  do {                                                                          \
    if (!apptest::NoOpenGLReason().empty())                                     \
      GTEST_SKIP() << "the game needs OpenGL: " << apptest::NoOpenGLReason();   \
  } while (0)

using zdtest::BinaryDir;
using zdtest::SourceDir;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The sample game folder's parts in folder: settings, scripts, game
// databases, and the courses, fonts and menus when the sample data has them.
inline void CopySampleGame(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string data = SourceDir() + "/data";
  for (const char* part : {"Database", "scripts", "game", "msh", "fonts", "menus", "Textures", "Sounds", "null.tga"})
    if (fs::exists(data + "/" + part))
      fs::copy(data + "/" + part, folder + "/" + part, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A fresh game folder, made the current directory while it lives.
struct GameFolder {
  std::string path;
  std::string previous;
  GameFolder() {
    std::string pattern = testing::TempDir() + "zdapp-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path = made;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous = cwd;
    if (!path.empty() && chdir(path.c_str()) != 0) path.clear();
  }
  ~GameFolder() {
    if (!previous.empty() && chdir(previous.c_str()) != 0) {
    }
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // The sample local settings as "Database/Local.bdb".
  bool CopySampleSettings() const {
    std::error_code e;
    std::filesystem::create_directories(path + "/Database", e);
    return std::filesystem::copy_file(SourceDir() + "/data/Database/Local.bdb", path + "/Database/Local.bdb",
                                      std::filesystem::copy_options::overwrite_existing, e);
  }
  void WriteScript(const std::string& source) const { WriteFile(path + "/scripts/game.bnd", source); }
  // The sample game: settings, scripts, game databases, and the courses and
  // fonts when the sample data has them.
  void CopySampleData() const { CopySampleGame(path); }
};

// A port of 127.0.0.1 that is free now, for sockets of the type given, so
// that two test runs on one machine, or a game already running, never
// collide with the game's own ports.
inline int FreePort(int type) {
  const int s = socket(AF_INET, type, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Every log line while it lives.
struct LogLines {
  std::string text;
  uint32_t savedMask;
  LogLines() : savedMask(GetLogMask()) {
    SetDebugOutputObserver([](const char* t, void* c) { static_cast<LogLines*>(c)->text += t; }, this);
  }
  ~LogLines() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(savedMask);
  }
  bool Has(const std::string& s) const { return text.find(s) != std::string::npos; }
};

// The start-up and shutdown steps in the order they happened.
struct StepTrace {
  std::vector<std::string> steps;
  StepTrace() {
    GameApp::SetTraceHook([](const char* step, void* c) { static_cast<StepTrace*>(c)->steps.push_back(step); },
                          this);
  }
  ~StepTrace() { GameApp::SetTraceHook(nullptr, nullptr); }
};

// A game script: the two entry functions print what they receive through
// "println"; extra is added at file level (handlers, natives).
inline std::string EntryScript(const std::string& constructorBody = "", const std::string& extra = "") {
  return "extern func void println(szx text);\n"
         "extern func szx itoa(i32x value);\n" +
         extra +
         "export func void ZDConstructor(i32x isNetwork, i32x isHost, szx joinAddress, szx login,\n"
         "                               szx password, i32x mode) {\n"
         "  println(\"ctor \" + itoa(isNetwork) + \"|\" + itoa(isHost) + \"|\" + joinAddress + \"|\" + login +\n"
         "          \"|\" + password + \"|\" + itoa(mode));\n" +
         constructorBody +
         "}\n"
         "export func void ZandrelDestructor() { println(\"dtor\"); }\n";
}

}  // namespace apptest
