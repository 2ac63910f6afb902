// zdtool: the authoring and debug tools from the command line.
//
//   zdtool codes FILE.bdb CONST.bnd VAR.bnd    script declarations of the
//                                              database's codes ("-" skips one)
//   zdtool engine-codes OUT.bnd                script declarations of the numbers
//                                              the engine and the scripts share
//                                              (data/scripts/engine_codes.bnd)
//   zdtool table FILE.bdb TABLE                TABLE.txt, the table as text
//   zdtool symbols SOURCE.bnd                  SymbolTable.log of the compiled
//                                              source; its types to the log
//   zdtool scene-copy IN.msh OUT.msh [pack]    the scene read and written again
//   zdtool scene-merge OUT.msh BASE.msh OTHER.msh...
//                                              BASE with each OTHER merged in
//   zdtool scene-dump IN.msh OUT.txt           every record of the scene as text
//   zdtool scene-meshes IN.msh OUT.txt         faces, vertices and items of the
//                                              animations' modules
//   zdtool scene-stats IN.msh                  the scene's statistics on stdout
//   zdtool sprite-import OUT.msh DIR NAME [PREFIX]
//                                              a scene of one texture, material
//                                              and mesh from DIR/NAME and its
//                                              sprite map DIR/Spritemap/NAME
//   zdtool font FONT.ttf DIR NAME HEIGHT [WIDTH]
//                                              DIR/NAME.tga, NAME.def and
//                                              NAME.msh: the font's glyph
//                                              sheet, character map and
//                                              material kit, lines HEIGHT
//                                              pixels high (average width
//                                              WIDTH pixels when given)
//   zdtool race-content DATA                   the sample race content (worlds,
//                                              sky, placed objects, horses,
//                                              pictures, sounds) under DATA,
//                                              over the course splines in
//                                              DATA/msh/hippo/splines
//
// --help prints the usage on stdout. A missing input is named as such, and
// nothing is written when one is. Files are written in the current folder or
// where named. Exits 0 on success, 1 on a bad command line, 2 when an input
// cannot be read, 3 when an output cannot be written. Log lines (what is
// wrong with a file, the type table of "symbols") go to stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/DbgConsole.h"
#include "core/Directory.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "core/MemoryBlock.h"
#include "database/Database.h"
#include "platform/ProgramSignals.h"
#include "scene/SceneData.h"
#include "script/Compiler.h"
#include "script/ScriptVM.h"
#include "tools/CompilerTableDump.h"
#include "tools/DatabaseCodeExport.h"
#include "tools/EngineCodeExport.h"
#include "tools/FontKitBuilder.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneFileWriter.h"
#include "tools/SceneDump.h"
#include "tools/SceneMerge.h"
#include "tools/RaceContent.h"
#include "tools/SpriteMapImport.h"
#include "tools/TableTextDump.h"

namespace {

constexpr const char* kUsage =
               "usage: zdtool codes FILE.bdb CONST.bnd VAR.bnd\n"
               "       zdtool engine-codes OUT.bnd\n"
               "       zdtool table FILE.bdb TABLE\n"
               "       zdtool symbols SOURCE.bnd\n"
               "       zdtool scene-copy IN.msh OUT.msh [pack]\n"
               "       zdtool scene-merge OUT.msh BASE.msh OTHER.msh...\n"
               "       zdtool scene-dump IN.msh OUT.txt\n"
               "       zdtool scene-meshes IN.msh OUT.txt\n"
               "       zdtool scene-stats IN.msh\n"
               "       zdtool sprite-import OUT.msh DIR NAME [PREFIX]\n"
               "       zdtool font FONT.ttf DIR NAME HEIGHT [WIDTH]\n"
               "       zdtool race-content DATA\n"
               "\n"
               "symbols writes SymbolTable.log and lists the types on stderr.\n"
               "race-content reads the course splines DATA/msh/hippo/splines/*.msh\n"
               "(tools/scripts/make_course_splines.py writes them).\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

bool LoadDatabase(Database& db, const char* file) {
  if (!CheckInputFile("zdtool", file)) return false;
  db.SetName(file);
  if (db.Load(file)) return true;
  std::fprintf(stderr, "zdtool: %s is not a readable database file\n", file);
  return false;
}

int CodeExport(int argc, char** argv) {
  if (argc != 5) return Usage();
  Database db;
  if (!LoadDatabase(db, argv[2])) return 2;
  const char* constFile = std::strcmp(argv[3], "-") == 0 ? nullptr : argv[3];
  const char* varFile = std::strcmp(argv[4], "-") == 0 ? nullptr : argv[4];
  return ExportScriptConstants(db, constFile, varFile) == 0 ? 0 : 3;
}

int EngineCodes(int argc, char** argv) {
  if (argc != 3) return Usage();
  return ExportEngineCodes(argv[2]);
}

int TableDump(int argc, char** argv) {
  if (argc != 4) return Usage();
  Database db;
  if (!LoadDatabase(db, argv[2])) return 2;
  TableBase* table = db.GetTableByName(argv[3]);
  if (!table) {
    std::fprintf(stderr, "zdtool: %s has no table %s\n", argv[2], argv[3]);
    return 2;
  }
  // The dump lands beside the start folder, which is the current one.
  SaveStartDirectory();
  return WriteTextDump(*table) ? 0 : 3;
}

int Symbols(int argc, char** argv) {
  if (argc != 3) return Usage();
  if (!CheckInputFile("zdtool", argv[2])) return 2;
  MemoryBlock block(MEMBLOCK_MANAGED, 0x4000000, "zdtool compiler");
  ScriptVM image(&block, 0x100000, 0x10000);
  ScriptCompiler compiler(&block, &image);
  bool written = false;
  compiler.SetTablesObserver(
      [](const SymbolTable& globals, const TypeTable& types, void* context) {
        *static_cast<bool*>(context) = DumpSymbolTable(globals, nullptr);
        DumpTypeTable(types, nullptr);
      },
      &written);
  if (!compiler.Compile(argv[2])) {
    std::fprintf(stderr, "zdtool: %s does not compile\n", argv[2]);
    return 2;
  }
  return written ? 0 : 3;
}

bool LoadScene(SceneData& scene, const char* file) {
  if (!CheckInputFile("zdtool", file)) return false;
  if (scene.Load(file, nullptr, 1) == 0) return true;
  std::fprintf(stderr, "zdtool: %s is not a readable scene file\n", file);
  return false;
}

int SceneCopy(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "pack") == 0)) return Usage();
  SceneData scene(nullptr);
  if (!LoadScene(scene, argv[2])) return 2;
  return SceneFileWriter::Save(scene, argv[3], argc == 5 ? 1 : 0) == 0 ? 0 : 3;
}

int MergeScenes(int argc, char** argv) {
  if (argc < 5) return Usage();
  SceneData scene(nullptr);
  if (!LoadScene(scene, argv[3])) return 2;
  for (int i = 4; i < argc; ++i) {
    if (!CheckInputFile("zdtool", argv[i])) return 2;
    if (MergeSceneFile(scene, argv[i]) != 0) {
      std::fprintf(stderr, "zdtool: %s could not be merged\n", argv[i]);
      return 2;
    }
  }
  return SceneFileWriter::Save(scene, argv[2], 0) == 0 ? 0 : 3;
}

int DumpSceneText(int argc, char** argv, bool meshTable) {
  if (argc != 4) return Usage();
  SceneData scene(nullptr);
  if (!LoadScene(scene, argv[2])) return 2;
  const int result = meshTable ? SceneDump::DumpMeshTable(scene, argv[3]) : SceneDump::Dump(scene, argv[3]);
  return result == 0 ? 0 : 3;
}

int SceneStatistics(int argc, char** argv) {
  if (argc != 3) return Usage();
  SceneData scene(nullptr);
  if (!LoadScene(scene, argv[2])) return 2;
  // The console's lines go to stdout rather than to the log on stderr.
  Dbg_Console console(nullptr, nullptr, "zdtool", 0, 0, 0);
  SetDebugOutputToStderr(false);
  SetDebugOutputObserver([](const char* text, void*) { std::fputs(text, stdout); }, nullptr);
  SceneDump::PrintStatistics(scene, &console);
  SetDebugOutputObserver(nullptr, nullptr);
  SetDebugOutputToStderr(true);
  return 0;
}

int SpriteImport(int argc, char** argv) {
  if (argc != 5 && argc != 6) return Usage();
  const char* name = argv[4];
  // The sprite map is what is imported; without it there is nothing to do.
  const std::string folder = argv[3][0] != '\0' ? argv[3] : ".";
  if (!CheckInputFile("zdtool", (folder + "/Spritemap/" + name).c_str())) return 2;
  SceneData scene(nullptr);
  scene.AddTexture(name, 0);
  scene.AddMaterial(name);
  SceneBuilder(scene).AddMesh(name);
  if (!ImportSpriteMap(scene, 0, name, argv[3], argc == 6 ? argv[5] : "")) return 2;
  return SceneFileWriter::Save(scene, argv[2], 0) == 0 ? 0 : 3;
}

// A whole number of pixels from 1 to 255, or -1.
int32_t PixelArgument(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && v >= 1 && v <= 255 ? static_cast<int32_t>(v) : -1;
}

int MakeFont(int argc, char** argv) {
  if (argc != 6 && argc != 7) return Usage();
  FontKitRequest request;
  request.fontFile = argv[2];
  request.folder = argv[3];
  request.name = argv[4];
  request.cellHeight = PixelArgument(argv[5]);
  request.averageWidth = argc == 7 ? PixelArgument(argv[6]) : 0;
  if (request.cellHeight < 0 || request.averageWidth < 0 || request.name.empty()) return Usage();
  std::string error;
  if (BuildFontKit(request, &error)) return 0;
  std::fprintf(stderr, "zdtool: font %s: %s\n", request.name.c_str(), error.c_str());
  return error.rfind("cannot write", 0) == 0 ? 3 : 2;
}

int MakeRaceContent(int argc, char** argv) {
  if (argc != 3) return Usage();
  // Every input is checked before anything is written.
  if (race_content::CheckInputs(argv[2]) != 0) return 2;
  return race_content::MakeAll(argv[2]) == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  SetDebugOutputToStderr(true);
  // The readers' own lines say what is wrong with a file (offset and fault),
  // and "symbols" lists its types there.
  SetLogMask(1);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "codes") return CodeExport(argc, argv);
  if (command == "engine-codes") return EngineCodes(argc, argv);
  if (command == "table") return TableDump(argc, argv);
  if (command == "symbols") return Symbols(argc, argv);
  if (command == "scene-copy") return SceneCopy(argc, argv);
  if (command == "scene-merge") return MergeScenes(argc, argv);
  if (command == "scene-dump") return DumpSceneText(argc, argv, false);
  if (command == "scene-meshes") return DumpSceneText(argc, argv, true);
  if (command == "scene-stats") return SceneStatistics(argc, argv);
  if (command == "sprite-import") return SpriteImport(argc, argv);
  if (command == "font") return MakeFont(argc, argv);
  if (command == "race-content") return MakeRaceContent(argc, argv);
  return Usage();
}
