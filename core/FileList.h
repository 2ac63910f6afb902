#pragma once
// The names in a folder that match a Windows wildcard pattern ("*" any run,
// "?" one character, letters compared ignoring case; "*.*" matches every
// name). The pattern may carry a folder part, with "\" or "/" and in any
// letter case: "Saves\*.bdb". Names are listed without their folder, files
// and folders alike ("." and ".." excepted), in case-insensitive name order
// so that listings are the same on every machine.
#include <cstdint>

class MemoryBlock;

class FileList {
public:
  static constexpr int32_t kInitialCapacity = 16;

  enum class Kinds : uint8_t {
    kAll,           // files and folders alike, as the scripts' listings have them
    kRegularFiles,  // regular files only (a link counts as what it names): a
                    // listing of files to be read, where a pipe, a device, a
                    // socket or a folder has no place
  };
  // block (may be null: the system heap) holds the array and every name.
  FileList(const char* pattern, MemoryBlock* block = nullptr, Kinds kinds = Kinds::kAll);
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  // The name at index (0 to Count() - 1), or null outside that range.
  const char* Name(int32_t index) const {
    return index >= 0 && index < count_ ? names_[index] : nullptr;
  }

private:
  bool Add(const char* name);

  MemoryBlock* block_;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  char** names_ = nullptr;
};
