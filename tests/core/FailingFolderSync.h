#pragma once
// A program of the build run with every fsync of a folder failing (EIO),
// through the preloaded shim tests/core/fail_folder_sync.c: what its saves
// say when the new file is in place but its folder cannot be synced. The
// sanitizers' runtime is then not the first library loaded, which they
// accept when told.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/TestPaths.h"

namespace zdtest {

inline std::string FailingFolderSyncShim() { return BinaryDir() + "/bin/zd_fail_folder_sync.so"; }

// The environment that loads the shim, "NAME=VALUE" each.
inline std::vector<std::string> FailingFolderSyncEnv() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + FailingFolderSyncShim(),
          "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
}

// The same as a command that runs the program after it ("env ...").
inline std::string FailingFolderSyncWrapper() {
  std::string wrapper = "env";
  for (const std::string& e : FailingFolderSyncEnv()) wrapper += " '" + e + "'";
  return wrapper;
}

}  // namespace zdtest
