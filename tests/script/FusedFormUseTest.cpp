// A fused form earns its row in the table of forms (ScriptExecKinds.h) only
// when some committed script produces it: the game's scripts, the scripts
// of the tests and the benchmark programs. Each is compiled as bndc compiles
// it (from the folder it names its includes from), checked and decoded with
// fusion on, and the fused kinds the decoded code holds are gathered; a row
// that none of them produces fails here, with the list of what each script
// produces so that the row can go or a script can be named that needs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/Parser.h"
#include "script/ScriptExecKinds.h"
#include "script/ScriptLimits.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/core/TestPaths.h"
#include "tests/script/DecodedKinds.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

namespace fs = std::filesystem;

struct Source {
  fs::path file;     // the source
  fs::path runFrom;  // the folder its includes are named from
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sources under root that compile on their own, as
// tests/script/compile_all_scripts.py picks them: not one another source
// includes (it relies on what its includer declares first), not one that
// states the compile error it must fail with.
std::vector<Source> CommittedSources(const fs::path& root, const fs::path& runFrom) {
  std::vector<Source> all;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".bnd")
      all.push_back({e.path(), runFrom.empty() ? e.path().parent_path() : runFrom});
  std::set<fs::path> included;
  for (const Source& s : all) {
    std::ifstream in(s.file);
    for (std::string line; std::getline(in, line);) {
      // include "NAME", after any indentation
      const size_t word = line.find_first_not_of(" \t");
      if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
      const size_t open = line.find_first_not_of(" \t", word + 7);
      if (open == std::string::npos || open == word + 7 || line[open] != '"') continue;
      const size_t close = line.find('"', open + 1);
      if (close == std::string::npos) continue;
      std::string name = line.substr(open + 1, close - open - 1);
      for (char& c : name)
        if (c == '\\') c = '/';
      included.insert(fs::weakly_canonical(s.runFrom / name));
    }
  }
  std::vector<Source> sources;
  for (const Source& s : all)
    if (!included.count(fs::weakly_canonical(s.file)) &&
        ReadText(s.file).find("// error: ") == std::string::npos)
      sources.push_back(s);
  return sources;
}

class FusedFormUseTest : public ValuePoolFixture {};

}  // namespace

TEST_F(FusedFormUseTest, EveryRowOfTheTableIsProducedByACommittedScript) {
  const fs::path root = zdtest::SourceDir();
  std::vector<Source> sources = CommittedSources(root / "data/scripts", root / "data");
  for (const char* folder : {"tests", "bench/programs"}) {
    const std::vector<Source> more = CommittedSources(root / folder, {});
    sources.insert(sources.end(), more.begin(), more.end());
  }
  ASSERT_GE(sources.size(), 30u);  // every folder was found

  constexpr uint32_t kFirstFused = EK_Count - kScriptFusedFormCount;
  // For each fused form, the scripts that produce it and at how many places.
  std::map<uint32_t, std::map<std::string, int>> producers;
  char saved[PATH_MAX];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  for (const Source& s : sources) {
    const std::string name = fs::relative(s.file, root).string();
    SCOPED_TRACE(name);
    ASSERT_EQ(::chdir(s.runFrom.c_str()), 0);
    {
      LogCapture quiet;
      const std::string file = fs::relative(s.file, s.runFrom).string();
      Parser parser(file.c_str(), "", ScriptLoadLimits().maxCode, kGameScriptSizes.globals,
                    kGameScriptSizes.stackSlots, nullptr, true);
      EXPECT_TRUE(parser.Ok()) << parser.Report();
      if (parser.Ok()) {
        ASSERT_TRUE(parser.Program()->Machine().Verify()) << parser.Program()->Machine().RunState().Failure();
        // A form that jumps back is made as its twin.
        for (ScriptExecKind kind : DecodedKinds(*parser.Program()))
          if (ScriptForwardKind(kind) >= kFirstFused) ++producers[ScriptForwardKind(kind)][name];
      }
    }
    ASSERT_EQ(::chdir(saved), 0);
  }

  std::string made;
  for (const auto& [kind, scripts] : producers) {
    made += std::string(kScriptFusedForms[kind - kFirstFused].name) + ":";
    for (const auto& [script, places] : scripts) made += " " + script + " (" + std::to_string(places) + ")";
    made += "\n";
  }
  std::string unused;
  for (uint32_t kind = kFirstFused; kind < EK_Count; ++kind)
    if (!producers.count(kind)) unused += std::string(" ") + kScriptFusedForms[kind - kFirstFused].name;
  EXPECT_EQ(unused, "") << "these fused forms are produced by no committed script; the forms they "
                           "produce, and where:\n"
                        << made;
}
