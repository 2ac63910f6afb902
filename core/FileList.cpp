#include "core/FileList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/BlockMemory.h"
#include "platform/PathResolver.h"

namespace {

// Upper-cases ASCII letters, which is the order NTFS lists names in.
int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y || !x) return x < y ? -1 : (x > y ? 1 : 0);
  }
}

// Whether the entry of dir is a regular file, a link followed to what it
// names (looked at without opening it, so a pipe costs no wait).
bool IsRegularFile(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st{};
  return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FileList::FileList(const char* pattern, MemoryBlock* block, Kinds kinds) : block_(block) {
  names_ = static_cast<char**>(AllocFrom(block_, sizeof(char*) * kInitialCapacity));
  if (!names_) return;
  capacity_ = kInitialCapacity;
  if (!pattern || !*pattern) return;

  // Split the pattern into its folder and its name part.
  std::string text(pattern);
  size_t cut = text.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? std::string(".")
                      : cut == 0                   ? std::string("/")
                                                   : text.substr(0, cut);
  std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
  if (namePattern.empty()) return;

  std::string resolved = platform::ResolvePath(folder.c_str());
  DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
  if (!dir) return;
  while (struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!platform::WildcardMatch(namePattern.c_str(), name)) continue;
    if (kinds == Kinds::kRegularFiles && !IsRegularFile(dir, entry)) continue;
    if (!Add(name)) break;
  }
  ::closedir(dir);

  // Exact byte order breaks ties between names that differ only in case.
  std::sort(names_, names_ + count_, [](const char* a, const char* b) {
    int c = CompareNames(a, b);
    return c != 0 ? c < 0 : std::strcmp(a, b) < 0;
  });
}

FileList::~FileList() {
  for (int32_t i = 0; i < count_; ++i) FreeFrom(block_, names_[i]);
  FreeFrom(block_, names_);
}

bool FileList::Add(const char* name) {
  if (count_ == capacity_) {
    auto** grown = static_cast<char**>(
        ReallocFrom(block_, names_, sizeof(char*) * static_cast<size_t>(capacity_) * 2));
    if (!grown) return false;
    names_ = grown;
    capacity_ *= 2;
  }
  size_t length = std::strlen(name) + 1;
  char* copy = static_cast<char*>(AllocFrom(block_, length));
  if (!copy) return false;
  std::memcpy(copy, name, length);
  names_[count_++] = copy;
  return true;
}
