#pragma once
// Helpers of the launcher tests: a scratch folder, the registry stand-in's
// key written as the installer would, a program starter that records what it
// is asked, and the sample caption database.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/TestPaths.h"
#include "launcher/ProgramStarter.h"
#include "launcher/RegistryKey.h"

namespace launchertest {

using zdtest::BinaryDir;
using zdtest::SourceDir;

inline std::string SampleCaptions() { return SourceDir() + "/data/launcher/Local.bdb"; }
inline std::string SampleFonts() { return SourceDir() + "/data/launcher/fonts"; }

// No window on a screen, whatever the machine has.
inline void UseHeadlessDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = testing::TempDir() + "zdlauncher-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path = made;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The launcher's key with its "Gamedir" value, as the installer leaves it.
inline void WriteGameDir(const std::string& registryRoot, const std::string& gameDir) {
  WriteFile(RegistryKey::KeyFile(registryRoot, kZandrelRegistryKey), "Gamedir=" + gameDir + "\n");
}

inline void RemoveKey(const std::string& registryRoot) {
  std::filesystem::remove(RegistryKey::KeyFile(registryRoot, kZandrelRegistryKey));
}

// Records every request; answers with the error it is set to, and runs an
// optional action as the started program would (an installer writing the
// key, say).
struct RecordingStarter : ProgramStarter {
  std::vector<ProgramRequest> requests;
  int error = 0;
  int exitStatus = 0;
  std::function<void(const ProgramRequest&)> action;
  ProgramOutcome Start(const ProgramRequest& request) override {
    requests.push_back(request);
    ProgramOutcome outcome;
    outcome.error = error;
    if (error == 0) {
      outcome.pid = 4242;
      if (action) action(request);
      if (request.wait) outcome.exitStatus = exitStatus;
    }
    return outcome;
  }
};

// Runs in a folder while it lives.
struct InFolder {
  std::string previous;
  explicit InFolder(const std::string& folder) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous = cwd;
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~InFolder() {
    if (!previous.empty()) {
      EXPECT_EQ(chdir(previous.c_str()), 0);
    }
  }
};

}  // namespace launchertest
