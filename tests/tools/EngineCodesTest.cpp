// The numbers the engine and the game's scripts share are defined once, in
// the engine: the scripts' declarations of them are what zdtool writes from
// the engine's headers, and the script arrays that hold an entry a
// connection have a slot for every connection the host keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HostConnections.h"
#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/SymbolTable.h"
#include "tests/core/TestPaths.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/EngineCodeExport.h"

TEST(EngineCodesTest, CheckedInDeclarationsAreWhatTheEngineDefines) {
  EXPECT_TRUE(ReadWholeFile(zdtest::SourceDir() + "/data/scripts/engine_codes.bnd") == EngineCodeDeclarations())
      << "data/scripts/engine_codes.bnd is stale: run zdtool engine-codes data/scripts/engine_codes.bnd";
}

// The script language takes only a number as an array's length, so
// network.bnd writes its connection arrays' length as one: each must have
// as many entries as the host keeps connections.
TEST(EngineCodesTest, ConnectionArraysOfTheGameScriptHoldEverySlot) {
  struct Array {
    std::string name;
    int32_t count;
  };
  std::vector<Array> arrays;
  {
    LogCapture quiet;
    WorkingDirectory data(zdtest::SourceDir() + "/data");
    MemoryBlock block(MEMBLOCK_MANAGED, 0x4000000, "engine codes test");
    ScriptVM image(&block, 0x100000, 0x10000);
    ScriptCompiler compiler(&block, &image);
    compiler.SetTablesObserver(
        [](const SymbolTable& globals, const TypeTable&, void* context) {
          for (int32_t i = 0; i < globals.Count(); ++i) {
            const ScriptSymbol* symbol = globals.Item(i);
            const std::string name = symbol->name;
            if (symbol->kind == SYMBOL_GLOBAL && name.rfind("gClient", 0) == 0 && symbol->count != 0)
              static_cast<std::vector<Array>*>(context)->push_back({name, symbol->count});
          }
        },
        &arrays);
    ASSERT_TRUE(compiler.Compile("scripts/game.bnd"));
  }
  ASSERT_GE(arrays.size(), 9u);  // gClients and the eight beside it
  for (const Array& a : arrays) EXPECT_EQ(a.count, hosting::kConnectionSlots) << a.name;
}
