/*
 * Runs the built zdtool program through the shell in scratch folders and checks its exit statuses
 * and the files it writes: 0 on success, 1 for missing or out-of-range arguments, 2 for input it
 * cannot find, read or parse, and 3 for an output it cannot write. The Zdtool fixture finds the
 * program for each test, and Run gives the status of one command line. Databases, scenes and
 * sources are first made in this process with the project's own classes, then read by the program.
 * Two tests rerun the Python recipes for the shipped fonts and menu background and compare what
 * they make with the data files byte for byte.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "database/Database.h"
#include "scene/SceneData.h"
#include "tests/core/TestPaths.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/tools/SceneCompare.h"
#include "tests/tools/SceneSamples.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/EngineCodeExport.h"
#include "tools/SceneFileWriter.h"

namespace {

class Zdtool : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = zdtest::ProgramPath("zdtool");
  }
  // The exit status of the program run with the arguments in dir.
  int Run(const std::string& dir, const std::string& arguments) {
    // The folder and program path are single-quoted for the shell; the arguments are not, so the
    // shell splits them at spaces. Standard error is thrown away.
    const std::string command = "cd '" + dir + "' && '" + program_ + "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // A run ended by a signal gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string program_;
};

TEST_F(Zdtool, DatabaseCodesAndTables) {
  ScratchDir dir;
  Database db;
  BuildSettingsDatabase(db);
  ASSERT_TRUE(db.Save((dir / "Local.bdb").c_str(), 1));
  EXPECT_EQ(Run(dir.path, "codes Local.bdb codes.bnd vars.bnd"), 0);
  const std::string vars = ReadWholeFile(dir / "vars.bnd");
  EXPECT_NE(vars.find("var i32x Options\t = 1023;\n"), std::string::npos);
  EXPECT_NE(vars.find("var i32x VideoMode_Sizes_ilist\t = 1804;\n"), std::string::npos);
  // codes.bnd holds the same declaration with the value in hex after it: 1023 is 0x3FF.
  EXPECT_NE(ReadWholeFile(dir / "codes.bnd").find("var i32x Options\t = 1023;  // 0x3FF\n"), std::string::npos);
  EXPECT_EQ(Run(dir.path, "table Local.bdb VideoMode"), 0);
  // One line per record, every field followed by ';', and a list field's values in parentheses.
  EXPECT_EQ(ReadWholeFile(dir / "VideoMode.txt"), "ID;Value;Sizes_ilist;\n5;640;(10,11);\n6;800;(20,21,22);\n");
  // Status 2 both for a table the database lacks and for a database that cannot be opened; 1 when
  // the output names are left out.
  EXPECT_EQ(Run(dir.path, "table Local.bdb Nothing"), 2);
  EXPECT_EQ(Run(dir.path, "codes missing.bdb - vars.bnd"), 2);
  EXPECT_EQ(Run(dir.path, "codes Local.bdb"), 1);
}

// "engine-codes" writes the declarations the scripts include; a file that
// cannot be written fails with status 3.
TEST_F(Zdtool, EngineCodesWritten) {
  ScratchDir dir;
  EXPECT_EQ(Run(dir.path, "engine-codes engine_codes.bnd"), 0);
  // Compared whole with what EngineCodeDeclarations returns in this process.
  EXPECT_TRUE(ReadWholeFile(dir / "engine_codes.bnd") == EngineCodeDeclarations());
  // The folder "missing" is never made, so the write fails.
  EXPECT_EQ(Run(dir.path, "engine-codes missing/engine_codes.bnd"), 3);
  EXPECT_EQ(Run(dir.path, "engine-codes"), 1);
}

TEST_F(Zdtool, ScenesCopiedAndMerged) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scenesamples::BuildFullScene(scene);
  // Log lines written while this lives go into the capture.
  LogCapture quiet;
  ASSERT_EQ(SceneFileWriter::Save(scene, (dir / "full.msh").c_str(), 0), 0);
  // The copy made with "pack" must still load back equal to the original.
  EXPECT_EQ(Run(dir.path, "scene-copy full.msh packed.msh pack"), 0);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load((dir / "packed.msh").c_str(), nullptr, 1), 0);
  scenecompare::Scenes(scene, back);

  SceneData extra(nullptr);
  extra.AddMaterial("extra");
  ASSERT_EQ(SceneFileWriter::Save(extra, (dir / "extra.msh").c_str(), 0), 0);
  // The merged scene holds the full scene's materials plus the one from extra.msh.
  EXPECT_EQ(Run(dir.path, "scene-merge merged.msh full.msh extra.msh"), 0);
  SceneData merged(nullptr);
  ASSERT_EQ(merged.Load((dir / "merged.msh").c_str(), nullptr, 1), 0);
  EXPECT_EQ(merged.GetMaterialCount(), scene.GetMaterialCount() + 1);
  EXPECT_EQ(Run(dir.path, "scene-copy nothing.msh out.msh"), 2);
}

TEST_F(Zdtool, SymbolTableOfASource) {
  ScratchDir dir;
  WriteWholeFile(dir / "prog.bnd", "var i32x gTotal;\nexport func void Main() { gTotal = 1; }\n");
  EXPECT_EQ(Run(dir.path, "symbols prog.bnd"), 0);
  const std::string log = ReadWholeFile(dir / "SymbolTable.log");
  // Listing lines have the form "...]: name" with the name padded, as CompilerTableDump writes
  // them, so ": gTotal " finds the global's line.
  EXPECT_NE(log.find(": gTotal "), std::string::npos);
  EXPECT_NE(log.find(": Main "), std::string::npos);
  WriteWholeFile(dir / "bad.bnd", "func {");
  // A source that does not parse gives status 2.
  EXPECT_EQ(Run(dir.path, "symbols bad.bnd"), 2);
}

}  // namespace

// The shipped fonts are what their recipe makes now: the same bytes again,
// and the glyph sheet, map and kit agree with each other.
TEST_F(Zdtool, ShippedFontsComeFromTheirRecipe) {
  ScratchDir dir;
  // The recipe gets the zdtool path and two output folders, and must exit with 0 before any file
  // is compared.
  const std::string command = "python3 '" + zdtest::SourceDir() + "/tools/scripts/make_fonts.py' '" + program_ +
                              "' '" + dir.path + "/game' '" + dir.path + "/launcher' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"game/Arial14x10", "game/Arial12", "game/Arial16", "game/Arial20", "game/Arial16Bold",
                           "game/Arial24Bold", "game/MSSansSerif13", "launcher/Trebuchet18Bold",
                           "launcher/Trebuchet32Bold", "launcher/MSSansSerif13"}) {
    const std::string made = dir / name;
    // A prefix test: names under game/ ship in data/fonts/, the others in data/launcher/fonts/.
    const std::string folder = std::string(name).rfind("game/", 0) == 0 ? "fonts/" : "launcher/fonts/";
    // The part after the first '/', for example "Arial12" from "game/Arial12".
    const std::string leaf = std::string(name).substr(std::string(name).find('/') + 1);
    for (const char* extension : {".tga", ".def", ".msh"}) {
      const std::string data = zdtest::SourceDir() + "/data/" + folder + leaf + extension;
      EXPECT_EQ(ReadWholeFile(made + extension), ReadWholeFile(data))
          << data << " is stale: run tools/scripts/make_fonts.py";
    }
  }
  // A font file that cannot be read, and sizes out of range.
  EXPECT_EQ(Run(dir.path, "font missing.ttf . X 14"), 2);
  // Size 0 gives 1 even though the font file is also missing, while size 14 reaches the file and
  // gives 2.
  EXPECT_EQ(Run(dir.path, "font missing.ttf . X 0"), 1);
  // A second size of 300 gives 1 the same way.
  EXPECT_EQ(Run(dir.path, "font missing.ttf . X 14 300"), 1);
}

// The menu background ships as its recipe makes it.
TEST_F(Zdtool, ShippedMenuBackgroundComesFromItsRecipe) {
  ScratchDir dir;
  const std::string command = "python3 '" + zdtest::SourceDir() + "/tools/scripts/make_menu_kit.py' '" + program_ +
                              "' '" + dir.path + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"Background.tga", "Background.msh"}) {
    const std::string data = zdtest::SourceDir() + "/data/menus/" + name;
    // The recipe writes both files into the one folder; each must equal its copy in data/menus
    // byte for byte.
    EXPECT_EQ(ReadWholeFile(dir / name), ReadWholeFile(data)) << data << " is stale: run tools/scripts/make_menu_kit.py";
  }
}
