// bndc never writes its compiled bytes over the source it compiles, by
// whatever path the output names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
