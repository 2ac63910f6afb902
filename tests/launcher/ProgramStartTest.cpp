// Starting programs for real: a small shell script stands in for the game
// and the installer and tells what it was given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "launcher/SpawnProgramStarter.h"
#include "tests/launcher/LauncherTestSupport.h"

namespace {

using namespace launchertest;

// Writes its folder, then each argument on a line of its own, then whether
// descriptor 57 was left open to it, into "seen.txt"; ends with status 7.
constexpr const char* kProbe =
    "#!/bin/sh\n"
    "pwd > seen.txt\n"
    "for word in \"$@\"; do printf '%s\\n' \"$word\" >> seen.txt; done\n"
    "if [ -e /proc/$$/fd/57 ]; then echo fd-open >> seen.txt; else echo fd-closed >> seen.txt; fi\n"
    "exit 7\n";

// Every test gets a fresh scratch folder holding the probe, marked executable, and an empty "game"
// folder to run in. The Scratch member removes everything when the fixture is destroyed.
class ProgramStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    probe_ = scratch_ / "bin/probe";
    WriteFile(probe_, kProbe);
    ASSERT_EQ(chmod(probe_.c_str(), 0755), 0);
    std::filesystem::create_directories(scratch_ / "game");
  }

  Scratch scratch_;
  std::string probe_;
  SpawnProgramStarter starter_;
};

TEST_F(ProgramStartTest, TheProgramGetsItsWordsVerbatimInItsFolderAndItsStatusIsReturned) {
  // A descriptor the launcher holds (its window, a socket) stays behind.
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // Descriptor 57 is the number the probe checks under /proc. "fd-closed" in the expected output
  // shows the starter does not hand it to the child.
  ASSERT_EQ(dup2(fd, 57), 57);
  ProgramRequest request;
  request.path = probe_;
  // The words hold a space, shell punctuation, a variable, backquotes and an empty word, and the
  // probe prints each back unchanged. argv[0] is not printed, since "$@" leaves out $0.
  request.argv = {"GameZD", "-setupalone", "a b", "; rm -rf seen.txt", "$HOME", "`id`", ""};
  request.workingDir = scratch_ / "game";
  request.wait = true;
  const ProgramOutcome outcome = starter_.Start(request);
  // Both descriptors are closed before any assertion can end the test early.
  close(57);
  close(fd);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_GT(outcome.pid, 0);
  EXPECT_EQ(outcome.exitStatus, 7);
  // The first line is pwd's output, which shows that workingDir was applied before the program
  // ran.
  EXPECT_EQ(ReadFile(scratch_ / "game/seen.txt"),
            scratch_ / "game" + "\n-setupalone\na b\n; rm -rf seen.txt\n$HOME\n`id`\n\nfd-closed\n");
}

TEST_F(ProgramStartTest, AProgramNotWaitedForRunsOnItsOwn) {
  ProgramRequest request;
  request.path = probe_;
  request.argv = {"GameZD"};
  request.workingDir = scratch_ / "game";
  // wait is left unset. The outcome then carries -1 as its status, and the test reaps the child
  // itself.
  const ProgramOutcome outcome = starter_.Start(request);
  ASSERT_EQ(outcome.error, 0);
  ASSERT_GT(outcome.pid, 0);
  EXPECT_EQ(outcome.exitStatus, -1);
  int status = 0;
  ASSERT_EQ(waitpid(outcome.pid, &status, 0), outcome.pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(ReadFile(scratch_ / "game/seen.txt"), scratch_ / "game" + "\nfd-closed\n");
}

TEST_F(ProgramStartTest, AProgramThatCannotStartGivesItsReason) {
  WriteFile(scratch_ / "bin/plain", "not a program\n");
  ASSERT_EQ(chmod((scratch_ / "bin/plain").c_str(), 0644), 0);
  // A missing file gives ENOENT. A file without execute rights, or a folder, gives EACCES. A
  // missing working folder gives ENOENT even though the program exists, and so does an empty path.
  // On every failure pid stays 0.
  struct Case {
    std::string path;
    std::string folder;
    int error;
  } cases[] = {
      {scratch_ / "bin/GameZD", "", ENOENT},
      {scratch_ / "bin/plain", "", EACCES},
      {scratch_ / "bin", "", EACCES},
      {probe_, scratch_ / "no-such-folder", ENOENT},
      {"", "", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    ProgramRequest request;
    request.path = c.path;
    request.argv = {"GameZD"};
    request.workingDir = c.folder;
    request.wait = true;
    const ProgramOutcome outcome = starter_.Start(request);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.pid, 0);
  }
}

}  // namespace
