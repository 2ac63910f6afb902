#pragma once
// Saves a file so that a reader only ever finds the old file or the new one
// complete: the bytes go to a temporary file of this save's own, created
// exclusively beside the target (so two saves of the same file never share
// it), reach the disk, and the temporary is renamed over the target.
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted temporary is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file in the target's folder; false (errno set)
  // when it cannot be created.
  bool Create(const std::string& target);
  // Appends bytes to the temporary file; false on a write error.
  bool Write(const void* data, size_t size);
  // The temporary file as a stream opened for reading and writing, for a
  // writer that goes back to fill in sizes; null when none is open.
  std::FILE* Stream() const { return file_; }
  // Flushes the bytes to the disk and renames the temporary over the target.
  // False on failure, with the temporary removed and the target untouched.
  bool Commit();
  // Whether Commit waits for the bytes to reach the disk before the rename
  // (the default). Without it the rename still replaces the target whole for
  // every reader; only a crash of the machine right after may leave a
  // damaged file.
  void SetDurable(bool durable) { durable_ = durable; }
  // Drops the temporary file; the target is untouched.
  void Discard();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& TempPath() const { return temp_; }
  const std::string& Target() const { return target_; }

  // Writes the whole of data as the new contents of target through a
  // replacing file; false when any step fails (the target is then untouched).
  static bool Save(const std::string& target, const void* data, size_t size);

private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool durable_ = true;
  std::string target_;
  std::string temp_;
};

}  // namespace platform
