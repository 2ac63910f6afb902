#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform {

// Which file a name leads to: two names of one file have the same identity
// (the same device and inode), whatever links or folders lie between. A
// file that is not there yet is known by its folder's device and inode and
// the name it would take there.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string name;  // only for a file that is not there yet

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file st describes (from stat or fstat).
inline FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), std::string()};
}

}  // namespace platform
