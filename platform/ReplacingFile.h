#pragma once
// Saves a file so that a reader only ever finds the old file or the new one
// complete: the bytes go to a temporary file of this save's own, created
// exclusively beside the target (so two saves of the same file never share
// it), reach the disk, and the temporary is renamed over the target.
//
// The target is the file its name leads to: a symbolic link is followed (the
// file it names is replaced, the link stays), and a target that is there but
// is not a regular file (a folder, a device, a FIFO, a socket) is refused
// before anything is written. A replaced file keeps its permission bits (and
// its owner and group where the system lets this process give them); a new
// file gets what a plain create gives.
//
// Commit syncs the bytes, renames the temporary over the target and then
// syncs the folder, so the new name itself reaches the disk: a save that
// reported success is still there after a crash of the machine.
//
// A temporary carries a mark of its own (an extended attribute naming it)
// from the moment it has its name, so that the temporaries a dead save left
// behind are told from a user's file that only looks like one: only marked
// files (and empty unmarked ones, which hold nothing to lose) are ever
// removed, and a save killed at any moment leaves nothing the next save of
// the same file does not remove.
//
// Every step (create, mark, write, flush, sync, close, rename, folder sync)
// can be made to fail in tests (platform/SaveFaults.h); a failure at any
// step is reported and leaves no temporary.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/FileIdentity.h"

namespace platform {

class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted temporary is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file in the target's folder; false (errno set,
  // Error() says why) when the target cannot be replaced or the temporary
  // cannot be created.
  bool Create(const std::string& target);
  // Appends bytes to the temporary file; false on a write error.
  bool Write(const void* data, size_t size);
  // The temporary file as a stream opened for reading and writing, for a
  // writer that goes back to fill in sizes; null when none is open.
  std::FILE* Stream() const { return file_; }
  // Flushes the bytes to the disk, closes the temporary, renames it over
  // the target and syncs the folder that holds it. False on failure (Error() says why),
  // with the temporary removed and the target untouched; the one exception
  // is a folder that cannot be synced after the rename ("its folder cannot
  // be synced"): the target then holds the new bytes, which a crash of the
  // machine may yet undo.
  bool Commit();
  // Whether Commit waits for the bytes and then the folder to reach the
  // disk (the default). Without it the rename still replaces the target
  // whole for every reader; only a crash of the machine right after may
  // leave a damaged file or the old one.
  void SetDurable(bool durable) { durable_ = durable; }
  // Drops the temporary file; the target is untouched.
  void Discard();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& TempPath() const { return temp_; }
  // The target as it was named, and the file that is replaced (the name
  // with its symbolic links followed).
  const std::string& Target() const { return target_; }
  const std::string& Replaced() const { return replaced_; }
  // Whether there was a file to replace when Create ran (false: the save
  // makes a new one, and a failed save leaves no file there).
  bool ReplacesAFile() const { return exists_; }
  // Whether the last Commit renamed the new file over the target: true
  // also when it then failed to sync the folder (the target holds the new
  // bytes, which a crash of the machine may yet undo).
  bool InPlace() const { return inPlace_; }
  // What a failed save did to the file, as a save's message says it: "the
  // new file is in place but may not be on the disk yet" after the rename,
  // else "the old file is unchanged", or "no file is made" where there was
  // none.
  const char* Outcome() const;
  // Why the last Create, Write or Commit failed ("" while none did), e.g.
  // "not a regular file" or "File too large".
  const std::string& Error() const { return error_; }

  // Writes the whole of data as the new contents of target through a
  // replacing file; false when any step fails (the target is then
  // untouched), with the reason in *why when given.
  static bool Save(const std::string& target, const void* data, size_t size, std::string* why = nullptr);

  // The identity of the file a save of target would replace (its links
  // followed as Create follows them); false, with errno set, when the name
  // cannot be followed or its folder is not there.
  static bool TargetIdentity(const std::string& target, FileIdentity* identity);

  // The call that syncs a folder after the rename, fsync by default; tests
  // put their own in to see which folder is synced and when. Null puts
  // fsync back.
  using FolderSync = int (*)(int folder);
  static void SetFolderSync(FolderSync sync);

private:
  bool Failure(const char* step, int error);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool durable_ = true;
  bool exists_ = false;
  bool inPlace_ = false;
  std::string target_;
  std::string replaced_;
  std::string temp_;
  std::string error_;
};

}  // namespace platform
