#pragma once
// A source file a compilation read, the main one or an include: its name as
// the compilation took it, and which file that was (device and inode), so
// that what the compilation writes is never one of them by another name.
#include <string>

#include "platform/FileIdentity.h"

struct ScriptSourceFile {
  std::string path;
  platform::FileIdentity identity;
};
