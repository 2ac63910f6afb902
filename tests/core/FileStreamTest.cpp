#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/Directory.h"
#include "core/FileList.h"
#include "core/FileStream.h"
#include "platform/PathResolver.h"

namespace {

// Runs with the working directory (and the start directory) set to dir, and
// puts both back afterwards.
struct WorkingDirectory {
  std::string saved;
  explicit WorkingDirectory(const std::string& dir) {
    char buf[4096];
    saved = ::getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(::chdir(dir.c_str()), 0);
    SaveStartDirectory();
  }
  ~WorkingDirectory() {
    EXPECT_EQ(::chdir(saved.c_str()), 0);
    SaveStartDirectory();
  }
};

}  // namespace

TEST(FileStream, KindOneIsRelativeToTheStartDirectory) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "data");
  WriteWholeFile(dir / "data/a.txt", "hello");
  WorkingDirectory wd(dir.path);
  ASSERT_EQ(::chdir("/"), 0);
  FileStream f;
  EXPECT_EQ(f.Open("a.txt", 3, FileStream::kPlainPath, "data"), 1);  // not below "/"
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(f.Open("a.txt", 3, FileStream::kStartRelative, "data"), 0);
  EXPECT_EQ(std::string(f.Path()), dir.path + "/data/a.txt");
  char text[8] = {};
  EXPECT_EQ(f.Read(text, 1, sizeof text), 5u);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(f.Close(), 0);

  ASSERT_EQ(ChangeToStartDirectory(), 0);
  EXPECT_EQ(f.Open("a.txt", 3, FileStream::kPlainPath, "data"), 0);
  EXPECT_EQ(f.Close(), 0);
  // Backslashes and any letter case find the file.
  EXPECT_EQ(f.Open("DATA\\A.TXT", 6, FileStream::kPlainPath, nullptr), 0);
  EXPECT_EQ(f.Mode(), 6);
  f.Close();
  EXPECT_EQ(f.Open("a.txt", 0, FileStream::kPlainPath, "data"), 1);  // no such mode
  EXPECT_EQ(f.Open("a.txt", 7, FileStream::kPlainPath, "data"), 1);
}

TEST(FileStream, MemoryGrowsGeometricallyFromEightKilobytes) {
  FileStream m;
  ASSERT_EQ(m.Open("buffer", 0, FileStream::kMemory, nullptr), 0);
  EXPECT_EQ(m.Write("abc", 1, 3), 3u);
  EXPECT_EQ(m.Capacity(), 8192u);
  std::string big(10000, 'x');
  EXPECT_EQ(m.Write(big.data(), 100, 100), 10000u);
  EXPECT_EQ(m.Capacity(), 16384u);
  EXPECT_EQ(m.DataSize(), 10003u);
  EXPECT_EQ(std::memcmp(m.Data(), "abcxx", 5), 0);
  // Overwriting in the middle keeps the size.
  m.Seek(1, 0);
  m.Write("Z", 1, 1);
  EXPECT_EQ(m.DataSize(), 10003u);
  EXPECT_EQ(m.Data()[1], 'Z');
  EXPECT_EQ(m.Close(), 0);
  EXPECT_EQ(m.DataSize(), 0u);
  EXPECT_EQ(m.Capacity(), 0u);
}

TEST(FileStream, MemoryReadsAndSeeksStayInsideTheData) {
  const char data[] = "0123456789";
  FileStream m;
  m.AttachBuffer(data, 10);
  EXPECT_EQ(m.Seek(8, 0), 0);
  char out[4] = {};
  EXPECT_EQ(m.Read(out, 4, 1), 2u);  // bytes, not items
  EXPECT_EQ(std::string(out, 2), "89");
  EXPECT_EQ(m.Read(out, 4, 1), 0u);
  struct Case { long offset; int origin; size_t position; };
  const Case cases[] = {{-5, 0, 0}, {5, 2, 10}, {-3, 2, 7}, {2, 1, 9}, {4, 0, 4}, {3, 9, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.Seek(c.offset, c.origin), 0);
    EXPECT_EQ(m.Position(), c.position) << c.offset << " " << c.origin;
  }
  // Writing to an attached buffer copies it first; the caller's bytes stay.
  m.Seek(0, 0);
  EXPECT_EQ(m.Write("AB", 1, 2), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Data()), 10), "AB23456789");
  EXPECT_STREQ(data, "0123456789");
  m.Close();
}

TEST(FileStream, ConfigLinesSkipCommentsAndTrim) {
  ScratchDir dir;
  WriteWholeFile(dir / "cfg.txt", ";comment\n//other\n  ;kept\nvalue\t\r\n");
  FileStream f;
  ASSERT_EQ(f.Open((dir / "cfg.txt").c_str(), 3, FileStream::kPlainPath), 0);
  char line[FileStream::kLineBufferSize];
  EXPECT_EQ(f.ReadConfigLine(line), 0);
  EXPECT_STREQ(line, "  ;kept");
  EXPECT_EQ(f.ReadConfigLine(line), 0);
  EXPECT_STREQ(line, "value");
  EXPECT_EQ(f.ReadConfigLine(line), 3);
  f.Close();

  WriteWholeFile(dir / "tab.txt", "a\t\nb\r\n");
  ASSERT_EQ(f.Open((dir / "tab.txt").c_str(), 3, FileStream::kPlainPath), 0);
  EXPECT_EQ(f.ReadLine(line), 0);
  EXPECT_STREQ(line, "a\t");
  EXPECT_EQ(f.ReadLine(line), 0);
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(f.ReadLine(line), 3);
  f.Close();

  // The same readers work on a memory stream, and cut lines at 1023 characters.
  std::string text = std::string(1030, 'x') + "\n;c\nend";
  FileStream m;
  m.AttachBuffer(text.data(), text.size());
  EXPECT_EQ(m.ReadConfigLine(line), 0);
  EXPECT_EQ(std::strlen(line), 1023u);
  EXPECT_EQ(m.ReadConfigLine(line), 0);
  EXPECT_STREQ(line, "xxxxxxx");
  EXPECT_EQ(m.ReadConfigLine(line), 0);
  EXPECT_STREQ(line, "end");
  EXPECT_EQ(m.ReadConfigLine(line), 3);
}

TEST(FileStream, TextReadsTurnCrLfIntoLf) {
  ScratchDir dir;
  const std::string raw = "a\r\nb\r\r\n\r";
  WriteWholeFile(dir / "t.txt", raw);
  // Read whole, and one byte at a time so that a CR ends every piece.
  for (size_t piece : {size_t{64}, size_t{1}, size_t{2}}) {
    FileStream f;
    ASSERT_EQ(f.Open((dir / "t.txt").c_str(), 3, FileStream::kPlainPath), 0);
    std::string got;
    char buf[64];
    size_t n;
    while ((n = f.Read(buf, 1, piece)) > 0) got.append(buf, n);
    EXPECT_EQ(got, "a\nb\r\n\r") << piece;
  }
  FileStream binary;
  ASSERT_EQ(binary.Open((dir / "t.txt").c_str(), 6, FileStream::kPlainPath), 0);
  char buf[64];
  EXPECT_EQ(binary.Read(buf, 1, sizeof buf), raw.size());
}

TEST(FileStream, PrintfAndItemCountsOnFiles) {
  ScratchDir dir;
  FileStream f;
  ASSERT_EQ(f.Open((dir / "out.txt").c_str(), 1, FileStream::kPlainPath), 0);
  EXPECT_EQ(f.Printf("%s %d%%\n", "rate", 50), 9);
  const uint32_t words[2] = {1, 2};
  EXPECT_EQ(f.Write(words, 4, 2), 2u);  // items
  EXPECT_EQ(f.Length(), 17);
  EXPECT_EQ(f.Close(), 0);
  std::string data = ReadWholeFile(dir / "out.txt");
  EXPECT_EQ(data.substr(0, 9), "rate 50%\n");

  ASSERT_EQ(f.Open((dir / "out.txt").c_str(), 6, FileStream::kPlainPath), 0);
  EXPECT_EQ(f.Seek(9, 0), 0);
  uint32_t back[3] = {};
  EXPECT_EQ(f.Read(back, 4, 3), 2u);  // two whole items were there
  EXPECT_EQ(back[1], 2u);
  EXPECT_EQ(f.Seek(0, 7), 0);  // another origin: nothing moves
  EXPECT_EQ(f.Tell(), 17);
}

TEST(Directory, PathPartsAndRoots) {
  EXPECT_STREQ(GetDirectoryPart("dir\\sub/file.txt"), "dir\\sub/");
  EXPECT_STREQ(GetDirectoryPart("file.txt"), "");
  EXPECT_STREQ(GetDirectoryPart("/f"), "/");
  struct Case { const char* path; const char* rest; };
  const Case cases[] = {
      {"C:", "C:"},           {"C:/dir", "dir"},        {"/dir/f", "/dir/f"},
      {"//server/share/f", "share/f"}, {"\\\\srv\\share", "share"}, {"//", "//"},
      {"//server", "//server"}, {"", ""},               {"a", "a"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SkipPathRoot(c.path), c.rest) << c.path;
}

TEST(Directory, ChangeAndMakeRelativeToTheStart) {
  ScratchDir dir;
  WorkingDirectory wd(dir.path);
  EXPECT_EQ(std::string(GetStartDirectory()), dir.path);
  EXPECT_EQ(MakeDirectory("Saves", 1), 0);
  EXPECT_EQ(MakeDirectory("Saves", 1), 1);       // exists already
  EXPECT_EQ(MakeDirectory("a/b/c", 1), 1);       // one level only
  EXPECT_EQ(ChangeDirectory("saves", 1), 0);     // any letter case
  EXPECT_EQ(std::string(GetCurrentDirectoryName()), dir.path + "/Saves");
  EXPECT_EQ(ChangeDirectory("missing", 0), 1);
  EXPECT_EQ(std::string(GetCurrentDirectoryName()), dir.path + "/Saves");
  EXPECT_EQ(ChangeToStartDirectory(), 0);
  EXPECT_EQ(std::string(GetCurrentDirectoryName()), dir.path);
}

TEST(FileList, MatchesWindowsWildcardsIgnoringCase) {
  ScratchDir dir;
  for (const char* name : {"b.TXT", "a.txt", "c.bdb", "ab.txt", "noext", "x.txt.bak"})
    WriteWholeFile(dir / name, "");
  std::filesystem::create_directory(dir / "Sub");
  auto names = [](const FileList& list) {
    std::string all;
    for (int i = 0; i < list.Count(); ++i) all += std::string(list.Name(i)) + " ";
    return all;
  };
  struct Case { std::string pattern; const char* names; };
  const std::string root = dir.path;
  const Case cases[] = {
      {root + "/*.txt", "a.txt ab.txt b.TXT "},
      {root + "/?.TXT", "a.txt b.TXT "},
      {root + "/*.*", "a.txt ab.txt b.TXT c.bdb noext Sub x.txt.bak "},
      {root + "/s*", "Sub "},
      {root + "/*.zip", ""},
      {root + "/missing/*", ""},
  };
  for (const Case& c : cases) {
    FileList list(c.pattern.c_str());
    EXPECT_EQ(names(list), c.names) << c.pattern;
  }
  // A name without wildcards lists that one entry, as on Windows.
  FileList self(root.c_str());
  ASSERT_EQ(self.Count(), 1);
  EXPECT_EQ(root.substr(root.size() - std::strlen(self.Name(0))), self.Name(0));

  // The folder part may use "\" and another letter case.
  std::filesystem::create_directory(dir / "Many");
  for (int i = 0; i < 17; ++i) WriteWholeFile(dir / ("Many/f" + std::to_string(100 + i) + ".dat"), "");
  WorkingDirectory wd(dir.path);
  FileList many("MANY\\F1??.DAT");
  EXPECT_EQ(many.Count(), 17);
  EXPECT_EQ(many.Capacity(), 32);
  EXPECT_STREQ(many.Name(0), "f100.dat");
  EXPECT_STREQ(many.Name(16), "f116.dat");
  EXPECT_EQ(many.Name(17), nullptr);
  EXPECT_EQ(many.Name(-1), nullptr);
}

namespace {

// What a call made in a child process gave back, or that it never came back:
// the child is stopped by an alarm, so a call that waits for good fails its
// test instead of hanging it.
struct ChildCall {
  std::string said;
  bool stuck = false;
};

ChildCall CallInChild(std::string (*call)(const std::string&), const std::string& argument) {
  int out[2];
  ChildCall r;
  if (::pipe(out) != 0) return r;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::alarm(10);
    const std::string said = call(argument);
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) r.said.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.stuck = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  return r;
}

}  // namespace

// A pipe, a device or a folder where a file is read is refused at once, in
// every mode, with a log line that says what it is: opening a FIFO that
// nobody writes to would otherwise wait for good, and a folder would pass
// for a file of LONG_MAX bytes. A mode that only writes takes a pipe only
// once it has a reader; a regular file opens as ever.
TEST(FileStream, APipeADeviceOrAFolderIsRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.bdb").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "Folder.bxe.names");
  WriteWholeFile(dir / "plain.txt", "plain");
  struct Case {
    std::string path;
    int mode;  // a stream mode, 0 for the file layer's write-only "wt"
    const char* says;  // "" when it opens
  };
  std::vector<Case> cases;
  for (int mode = 1; mode <= 6; ++mode) {
    cases.push_back({dir / "pipe.bdb", mode, "pipe.bdb: a pipe, not a regular file; not opened"});
    cases.push_back({dir / "PIPE.BDB", mode, "PIPE.BDB: a pipe, not a regular file; not opened"});
    cases.push_back({dir / "Folder.bxe.names", mode, "Folder.bxe.names: a folder, not a regular file; not opened"});
    cases.push_back({"/dev/null", mode, "/dev/null: a device, not a regular file; not opened"});
  }
  cases.push_back({dir / "plain.txt", 6, ""});
  cases.push_back({dir / "pipe.bdb", 0, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in mode " + std::to_string(c.mode));
    static int mode = 0;
    mode = c.mode;
    const ChildCall r = CallInChild(
        [](const std::string& path) -> std::string {
          if (mode == 0) {
            // No reader: refused, not waited on.
            FILE* f = platform::OpenFile(path.c_str(), "wt");
            return f == nullptr ? "refused" : "opened";
          }
          LogCapture log;
          FileStream f;
          const int opened = f.Open(path.c_str(), mode, FileStream::kPlainPath);
          return std::to_string(opened) + "|" + log.text;
        },
        c.path);
    ASSERT_FALSE(r.stuck) << "the open waited";
    if (c.mode == 0) {
      EXPECT_EQ(r.said, "refused");
    } else if (*c.says == '\0') {
      EXPECT_EQ(r.said, "0|");
    } else {
      EXPECT_EQ(r.said.substr(0, 2), "1|") << r.said;
      EXPECT_NE(r.said.find(c.says), std::string::npos) << r.said;
    }
  }
  // Nothing was made or changed on the way.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.bdb"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Folder.bxe.names"));
  EXPECT_EQ(ReadWholeFile(dir / "plain.txt"), "plain");
}
