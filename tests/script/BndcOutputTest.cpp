// bndc never writes its compiled bytes over the source it compiles, nor
// over a file that source includes, nor its two files over each other, by
// whatever path the output names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"

namespace {

TEST(BndcOutput, AnOutputThatIsTheSourceIsRefused) {
  const std::string source = "export func void Main() { FOO 1; }\n";
  struct Case {
    const char* name;
    const char* output;
  };
  const Case cases[] = {
      {"the same name", "prog.bnd"},
      {"another path", "./prog.bnd"},
      {"a folder and back", "sub/../prog.bnd"},
      {"a symbolic link", "link.bnd"},
      {"a hard link", "hard.bnd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    WriteWholeFile(folder / "prog.bnd", source);
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("prog.bnd", folder / "link.bnd");
    std::filesystem::create_hard_link(folder / "prog.bnd", folder / "hard.bnd");
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.deadlineSeconds = 60;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"prog.bnd", c.output}, options);
    EXPECT_EQ(r.exitCode, 1) << r.Show();
    EXPECT_TRUE(r.Has(std::string("bndc: ") + c.output + " is the input file prog.bnd; nothing is written"))
        << r.Show();
    EXPECT_EQ(ReadWholeFile(folder / "prog.bnd"), source);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.bnd"));
  }
  // Another file is written as ever.
  ScratchDir folder;
  WriteWholeFile(folder / "prog.bnd", source);
  zdtest::ChildOptions options;
  options.folder = folder.path;
  const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"prog.bnd", "prog.bxe"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.Show();
  EXPECT_GT(std::filesystem::file_size(folder / "prog.bxe"), 0u);
}

// Neither the compiled file nor its names file goes over a file the
// compilation read (an include, by its name or a link), and the two are
// never one file (one a link to the other, whether or not it is there yet):
// nothing is written and bndc says why.
TEST(BndcOutput, AnOutputThatIsAnIncludeOrTheOtherOutputIsRefused) {
  const std::string lib = "func i32x Seven() { return 7; }\n";
  const std::string middle = "include \"lib.bnd\"\n";
  const std::string main = "include \"middle.bnd\"\nexport func i32x Main() { return Seven(); }\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    bool namesThere;                                         // out.bxe.names made first
    const char* output;
    const char* says;
  };
  const Case cases[] = {
      {"an include as the output", {}, false, "lib.bnd", "lib.bnd is the input file lib.bnd"},
      {"a link to an include as the output", {{"out.bxe", "lib.bnd"}}, false, "out.bxe",
       "out.bxe is the input file lib.bnd"},
      {"the names file a link to an include", {{"out.bxe.names", "lib.bnd"}}, false, "out.bxe",
       "out.bxe.names is the input file lib.bnd"},
      {"the names file a link to the source", {{"out.bxe.names", "main.bnd"}}, false, "out.bxe",
       "out.bxe.names is the input file main.bnd"},
      {"the compiled file a link to its names file", {{"out.bxe", "out.bxe.names"}}, true, "out.bxe",
       "out.bxe and out.bxe.names are one file"},
      {"a link to a names file not there yet", {{"out.bxe", "out.bxe.names"}}, false, "out.bxe",
       "out.bxe and out.bxe.names are one file"},
      {"the names file a link to the compiled file", {{"out.bxe.names", "out.bxe"}}, false, "out.bxe",
       "out.bxe and out.bxe.names are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    WriteWholeFile(folder / "lib.bnd", lib);
    WriteWholeFile(folder / "middle.bnd", middle);
    WriteWholeFile(folder / "main.bnd", main);
    if (c.namesThere) WriteWholeFile(folder / "out.bxe.names", "names");
    for (const auto& [link, target] : c.links) std::filesystem::create_symlink(target, folder / link);
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
      before.insert(entry.path().filename().string());
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.deadlineSeconds = 60;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"main.bnd", c.output}, options);
    EXPECT_EQ(r.exitCode, 1) << r.Show();
    // An include is named as the compiler found it (beside the file that
    // includes it): the line ends with its name.
    const std::string says = c.says;
    const size_t input = says.find(" is the input file ");
    if (input == std::string::npos) {
      EXPECT_TRUE(r.Has("bndc: " + says + "; nothing is written")) << r.Show();
    } else {
      EXPECT_TRUE(r.Has("bndc: " + says.substr(0, input + 19))) << r.Show();
      EXPECT_TRUE(r.Has(says.substr(input + 19) + "; nothing is written")) << r.Show();
    }
    EXPECT_EQ(ReadWholeFile(folder / "lib.bnd"), lib);
    EXPECT_EQ(ReadWholeFile(folder / "middle.bnd"), middle);
    EXPECT_EQ(ReadWholeFile(folder / "main.bnd"), main);
    if (c.namesThere) {
      EXPECT_EQ(ReadWholeFile(folder / "out.bxe.names"), "names");
    }
    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
      after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before) << "a file was made";
    for (const auto& entry : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder / entry.first));
    }
  }
  // The same sources compile into other files as ever.
  ScratchDir folder;
  WriteWholeFile(folder / "lib.bnd", lib);
  WriteWholeFile(folder / "middle.bnd", middle);
  WriteWholeFile(folder / "main.bnd", main);
  zdtest::ChildOptions options;
  options.folder = folder.path;
  const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"main.bnd", "out.bxe"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.Show();
  EXPECT_GT(std::filesystem::file_size(folder / "out.bxe"), 0u);
  EXPECT_GT(std::filesystem::file_size(folder / "out.bxe.names"), 0u);
  EXPECT_EQ(ReadWholeFile(folder / "lib.bnd"), lib);
}

}  // namespace
