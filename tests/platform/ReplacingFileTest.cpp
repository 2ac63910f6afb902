#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/ScratchDir.h"

namespace {

int Entries(const ScratchDir& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) n += entry.exists() ? 1 : 0;
  return n;
}

// Two saves of one file at the same time: each writes its own temporary, so
// the target is always one of them whole, never a mix of both.
TEST(ReplacingFile, TwoSavesOfOneFileKeepTheirOwnTemporaries) {
  ScratchDir dir;
  const std::string target = dir / "Game.bdb";
  platform::ReplacingFile first, second;
  ASSERT_TRUE(first.Create(target));
  ASSERT_TRUE(second.Create(target));
  EXPECT_NE(first.TempPath(), second.TempPath());
  EXPECT_EQ(std::filesystem::path(first.TempPath()).parent_path(), std::filesystem::path(target).parent_path());
  ASSERT_TRUE(first.Write("the first save, the longer one", 30));
  ASSERT_TRUE(second.Write("second", 6));
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(ReadWholeFile(target), "the first save, the longer one");
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadWholeFile(target), "second");
  EXPECT_EQ(Entries(dir), 1);  // no temporary left behind
}

// A save that is dropped, fails or cannot start leaves the target as it was
// and no temporary behind.
TEST(ReplacingFile, AFailedSaveLeavesTheTargetAndNoTemporary) {
  ScratchDir dir;
  const std::string target = dir / "Local.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  {
    platform::ReplacingFile dropped;
    ASSERT_TRUE(dropped.Create(target));
    ASSERT_TRUE(dropped.Write("new", 3));
    EXPECT_EQ(Entries(dir), 2);
  }  // never committed
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(Entries(dir), 1);

  platform::ReplacingFile discarded;
  ASSERT_TRUE(discarded.Create(target));
  discarded.Discard();
  EXPECT_FALSE(discarded.Commit());
  EXPECT_FALSE(platform::ReplacingFile::Save(dir / "no/such/folder/x.bdb", "x", 1));
  // A folder where the target should be: the rename fails, the folder stays.
  std::filesystem::create_directory(dir / "taken");
  std::filesystem::create_directory(dir / "taken/inside");
  EXPECT_FALSE(platform::ReplacingFile::Save(dir / "taken", "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(Entries(dir), 2);
  // An empty save makes an empty file.
  ASSERT_TRUE(platform::ReplacingFile::Save(target, nullptr, 0));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

}  // namespace

// Saves that died before their rename (a killed process) leave temporaries;
// the next save of the same target removes them. A save still running in
// another process, other files' temporaries and the saved file stay.
TEST(ReplacingFile, ASaveRemovesTheStaleTemporariesOfItsTarget) {
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  // A process with saves of its own under way dies.
  auto dieMidSaves = [](const std::string& name, int saves) {
    pid_t child = ::fork();
    if (child == 0) {
      std::vector<platform::ReplacingFile> files(static_cast<size_t>(saves));
      for (platform::ReplacingFile& f : files)
        if (f.Create(name)) f.Write("half a save", 11);
      std::_Exit(0);  // no destructor runs: the temporaries stay
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  };
  dieMidSaves(target, 3);
  dieMidSaves(dir / "Other.bdb", 1);
  WriteWholeFile(dir / "Save.bdb.zdtmp-notmine", "x");
  ASSERT_EQ(Names(dir).size(), 6u);

  // A save in progress elsewhere holds its temporary.
  int ready[2], finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  pid_t running = ::fork();
  if (running == 0) {
    platform::ReplacingFile f;
    char c = f.Create(target) && f.Write("running", 7) ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(finish[0], &c, 1);
    std::_Exit(f.Commit() ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  ASSERT_TRUE(platform::ReplacingFile::Save(target, "new", 3));
  EXPECT_EQ(ReadWholeFile(target), "new");
  std::vector<std::string> left = Names(dir);
  int ofTarget = 0;
  for (const std::string& name : left) ofTarget += name.rfind("Save.bdb.zdtmp-", 0) == 0 ? 1 : 0;
  EXPECT_EQ(ofTarget, 2) << "the running save's temporary and the one not named like a temporary";
  EXPECT_EQ(left.size(), 4u);  // and Other.bdb's temporary and Save.bdb

  (void)!::write(finish[1], "go", 1);
  int status = 0;
  ::waitpid(running, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(target), "running");
  EXPECT_EQ(Names(dir).size(), 3u);
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

// A save writes the file its name leads to: through a symbolic link (one
// link or a chain, relative or absolute, or one that names no file yet) the
// file the link names is replaced and the link stays a link; a replaced file
// keeps its permission bits, and a new one gets what the umask gives (0644
// under 022), not the private mode a temporary replacing a file starts with.
TEST(ReplacingFile, ASaveWritesTheFileALinkNamesAndKeepsItsMode) {
  struct Umask {
    mode_t was = ::umask(022);
    ~Umask() { ::umask(was); }
  } umask022;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    const char* saved;                                        // the name saved through
    const char* written;                                      // the file that holds the bytes
    mode_t mode;                                              // the file's mode before, 0: none
  };
  ScratchDir base;
  const Case cases[] = {
      {"a relative link", {{"Save.bdb", "real.bdb"}}, "Save.bdb", "real.bdb", 0640},
      {"a link into a folder", {{"Save.bdb", "sub/real.bdb"}}, "Save.bdb", "sub/real.bdb", 0644},
      {"a chain of links", {{"Save.bdb", "mid.bdb"}, {"mid.bdb", "sub/real.bdb"}}, "Save.bdb", "sub/real.bdb", 0600},
      {"an absolute link", {{"Save.bdb", "@/sub/real.bdb"}}, "Save.bdb", "sub/real.bdb", 0604},
      {"a link that names no file yet", {{"Save.bdb", "new.bdb"}}, "Save.bdb", "new.bdb", 0},
      {"a new file", {}, "new.bdb", "new.bdb", 0},
      {"a file of mode 0600", {}, "real.bdb", "real.bdb", 0600},
      {"a file of mode 0755", {}, "real.bdb", "real.bdb", 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::filesystem::create_directory(dir / "sub");
    if (c.mode != 0) {
      WriteWholeFile(dir / c.written, "old");
      ASSERT_EQ(::chmod((dir / c.written).c_str(), c.mode), 0);
    }
    for (const auto& [link, target] : c.links) {
      const std::string named = target[0] == '@' ? dir.path + target.substr(1) : target;
      std::filesystem::create_symlink(named, dir / link);
    }
    std::string why;
    ASSERT_TRUE(platform::ReplacingFile::Save(dir / c.saved, "new", 3, &why)) << why;
    EXPECT_EQ(ReadWholeFile(dir / c.written), "new");
    for (const auto& entry : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir / entry.first)) << entry.first;
    }
    EXPECT_EQ(ModeOf(dir / c.written) & 07777, c.mode != 0 ? c.mode : 0644);
    EXPECT_TRUE(S_ISREG(ModeOf(dir / c.written)));
  }
}

// A target that is there but is not a regular file is refused with a
// reason, before anything is written: it stays what it was and no
// temporary is left. A link loop is refused as well.
TEST(ReplacingFile, ATargetThatIsNoRegularFileIsRefused) {
  struct Case {
    const char* name;
    const char* said;
  };
  const Case cases[] = {
      {"a FIFO", "not a regular file"},
      {"a link to a FIFO", "not a regular file"},
      {"a folder", "a folder, not a regular file"},
      {"a device", "not a regular file"},
      {"a link loop", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string target = dir / "Save.bdb";
    const std::string name = c.name;
    if (name == "a FIFO") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else if (name == "a link to a FIFO") {
      ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
      std::filesystem::create_symlink("fifo", target);
    } else if (name == "a folder") {
      std::filesystem::create_directory(target);
    } else if (name == "a device") {
      // The null device's numbers, made here (only a privileged process may).
      if (::mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) continue;
    } else {
      std::filesystem::create_symlink("loop2", target);
      std::filesystem::create_symlink("Save.bdb", dir / "loop2");
    }
    const mode_t before = ModeOf(target);
    const size_t entries = Names(dir).size();
    platform::ReplacingFile file;
    EXPECT_FALSE(file.Create(target));
    EXPECT_NE(file.Error().find(c.said), std::string::npos) << file.Error();
    EXPECT_FALSE(file.IsOpen());
    std::string why;
    EXPECT_FALSE(platform::ReplacingFile::Save(target, "new", 3, &why));
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    EXPECT_EQ(ModeOf(target), before);
    EXPECT_EQ(Names(dir).size(), entries);
  }
}

// A failed write says why.
TEST(ReplacingFile, AFailedSaveSaysWhy) {
  ScratchDir dir;
  std::string why;
  EXPECT_FALSE(platform::ReplacingFile::Save(dir / "no/such/folder/x.bdb", "x", 1, &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

namespace {

// What the folder syncs of a save saw: which folder, and what the target
// held then.
struct FolderSyncs {
  struct Seen {
    ino_t folder;
    std::string target;
  };
  static inline std::vector<Seen> seen;
  static inline std::string target;
  static inline int result = 0;
  static inline int error = 0;
  static int Sync(int fd) {
    struct stat st{};
    ::fstat(fd, &st);
    seen.push_back({S_ISDIR(st.st_mode) ? st.st_ino : 0, ReadWholeFile(target)});
    errno = error;
    return result;
  }
  FolderSyncs(const std::string& file) {
    seen.clear();
    target = file;
    result = 0;
    error = 0;
    platform::ReplacingFile::SetFolderSync(&Sync);
  }
  ~FolderSyncs() { platform::ReplacingFile::SetFolderSync(nullptr); }
};

ino_t InodeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// The rename that makes a save the file is an entry of its folder: the
// folder is synced after it, once a save, so the save outlasts a crash of
// the machine. Through a link the folder of the file replaced is synced; a
// save that is not durable syncs none; a folder that cannot be synced fails
// the save and says so.
TEST(ReplacingFile, ACommitSyncsTheFolderAfterTheRename) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::string target = dir / "sub/Save.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  {
    FolderSyncs syncs(target);
    ASSERT_TRUE(platform::ReplacingFile::Save(target, "new", 3));
    ASSERT_EQ(FolderSyncs::seen.size(), 1u);
    EXPECT_EQ(FolderSyncs::seen[0].folder, InodeOf(dir / "sub"));
    EXPECT_EQ(FolderSyncs::seen[0].target, "new") << "the folder was synced before the rename";
  }
  {
    std::filesystem::create_symlink("sub/Save.bdb", dir / "Link.bdb");
    FolderSyncs syncs(target);
    ASSERT_TRUE(platform::ReplacingFile::Save(dir / "Link.bdb", "linked", 6));
    ASSERT_EQ(FolderSyncs::seen.size(), 1u);
    EXPECT_EQ(FolderSyncs::seen[0].folder, InodeOf(dir / "sub"));
    EXPECT_EQ(FolderSyncs::seen[0].target, "linked");
  }
  {
    FolderSyncs syncs(target);
    platform::ReplacingFile file;
    file.SetDurable(false);
    ASSERT_TRUE(file.Create(target));
    ASSERT_TRUE(file.Write("quick", 5));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(FolderSyncs::seen.empty());
  }
  {
    FolderSyncs syncs(target);
    FolderSyncs::result = -1;
    FolderSyncs::error = EIO;
    std::string why;
    EXPECT_FALSE(platform::ReplacingFile::Save(target, "unsure", 6, &why));
    EXPECT_NE(why.find("its folder cannot be synced: Input/output error"), std::string::npos) << why;
    // A file system that has nothing to sync for a folder is no failure.
    FolderSyncs::error = EINVAL;
    EXPECT_TRUE(platform::ReplacingFile::Save(target, "sure", 4, &why)) << why;
  }
  EXPECT_EQ(ReadWholeFile(target), "sure");
}

// Only what is certainly a temporary of a save is ever removed: a user's
// file that merely has a temporary's name (or a copy of a dead save's
// temporary under another such name) stays, while the dead save's own
// temporary goes.
TEST(ReplacingFile, AUsersFileNamedLikeATemporaryStays) {
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  const pid_t child = ::fork();
  if (child == 0) {
    platform::ReplacingFile f;
    if (f.Create(target)) f.Write("half a save", 11);
    std::_Exit(0);  // the temporary stays
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::vector<std::string> dead = Names(dir);
  dead.erase(std::remove(dead.begin(), dead.end(), "Save.bdb"), dead.end());
  ASSERT_EQ(dead.size(), 1u);
  WriteWholeFile(dir / "Save.bdb.zdtmp-0123456789ab", "the user's own");
  // A copy that keeps the dead temporary's attributes, as "cp -a" makes.
  const std::string copy = dir / "Save.bdb.zdtmp-abcdef012345";
  std::filesystem::copy_file(dir / dead[0], copy);
  char mark[256];
  const ssize_t n = ::getxattr((dir / dead[0]).c_str(), "user.zd.replacing", mark, sizeof mark);
  if (n > 0) {
    ASSERT_EQ(::setxattr(copy.c_str(), "user.zd.replacing", mark, static_cast<size_t>(n), 0), 0);
  }
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "new", 3));
  EXPECT_FALSE(std::filesystem::exists(dir / dead[0])) << "the dead save's temporary stays";
  EXPECT_EQ(ReadWholeFile(dir / "Save.bdb.zdtmp-0123456789ab"), "the user's own");
  EXPECT_TRUE(std::filesystem::exists(dir / "Save.bdb.zdtmp-abcdef012345"));
  EXPECT_EQ(ReadWholeFile(target), "new");
}
