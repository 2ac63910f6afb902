// The table of a chain's visible names: every name left in it is found
// after any other is taken out, the runs that wrap past the last slot
// included, and a table marked shadowed answers for no scope until the
// chain is back at its outermost scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/ScriptArena.h"
#include "script/ScriptSymbol.h"
#include "script/VisibleNames.h"

namespace {

struct Name {
  ScriptSymbol* symbol;
  uint32_t hash;
  bool in;
};

// Every name still in the table is found under its hash, every name taken
// out is not.
void ExpectHeld(const VisibleNames& names, const std::vector<Name>& all) {
  for (const Name& n : all) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(n.symbol->name));
    EXPECT_EQ(names.Find(n.symbol->name, length, n.hash), n.in ? n.symbol : nullptr) << n.symbol->name;
  }
}

TEST(VisibleNames, EveryNameLeftIsFoundAfterAnyIsTakenOut) {
  // Runs of names whose own slots (hash modulo the 64 first slots) are
  // the same or next to one another, one of them wrapping from the last
  // slot to the first.
  const uint32_t homes[] = {62, 62, 63, 0, 62, 1, 63, 5, 5, 6, 5};
  // Orders of taking out: first to last, last to first, and from the
  // middle of the runs outwards.
  std::vector<std::vector<size_t>> orders;
  std::vector<size_t> order(std::size(homes));
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  orders.push_back(order);
  std::reverse(order.begin(), order.end());
  orders.push_back(order);
  orders.push_back({2, 0, 6, 1, 3, 8, 4, 5, 10, 7, 9});
  orders.push_back({1, 0, 4, 2, 6, 3, 5, 7, 8, 9, 10});
  for (size_t o = 0; o < orders.size(); ++o) {
    SCOPED_TRACE("order " + std::to_string(o));
    ScriptArena arena(nullptr);
    VisibleNames* names = VisibleNames::Create(&arena, nullptr);
    ASSERT_NE(names, nullptr);
    std::vector<Name> all;
    for (size_t i = 0; i < std::size(homes); ++i) {
      const std::string text = "name_number_" + std::to_string(i);
      ScriptSymbol* symbol = ScriptSymbol::Create(&arena, text.c_str());
      ASSERT_NE(symbol, nullptr);
      const uint32_t hash = homes[i] + 64 * static_cast<uint32_t>(i + 1);
      ASSERT_TRUE(names->Add(symbol, static_cast<uint32_t>(text.size()), hash));
      all.push_back({symbol, hash, true});
    }
    ExpectHeld(*names, all);
    for (size_t i : orders[o]) {
      SCOPED_TRACE("without " + std::string(all[i].symbol->name));
      names->Remove(all[i].symbol, all[i].hash);
      all[i].in = false;
      ExpectHeld(*names, all);
    }
    VisibleNames::Destroy(names);
  }
}

TEST(VisibleNames, AShadowedTableAnswersAgainOnlyBackAtTheOutermostScope) {
  ScriptArena arena(nullptr);
  VisibleNames* names = VisibleNames::Create(&arena, nullptr);
  ASSERT_NE(names, nullptr);
  // Stand-ins for scopes: the table only compares them.
  alignas(8) char scopes[3][8] = {};
  auto* outer = reinterpret_cast<SymbolTable*>(scopes[0]);
  auto* block = reinterpret_cast<SymbolTable*>(scopes[1]);
  auto* inner = reinterpret_cast<SymbolTable*>(scopes[2]);
  names->SetInnermost(block, false);
  EXPECT_TRUE(names->Answers(block));
  names->MarkShadowed();
  EXPECT_FALSE(names->Answers(block));
  // Scopes opened and closed inside keep it shadowed.
  names->SetInnermost(inner, false);
  EXPECT_FALSE(names->Answers(inner));
  names->SetInnermost(block, false);
  EXPECT_FALSE(names->Answers(block));
  // Back at the outermost scope it answers, and for the scopes opened
  // after.
  names->SetInnermost(outer, true);
  EXPECT_TRUE(names->Answers(outer));
  names->SetInnermost(block, false);
  EXPECT_TRUE(names->Answers(block));
  EXPECT_FALSE(names->Answers(inner));
  // A broken table answers for none, the outermost scope too.
  names->MarkBroken();
  names->SetInnermost(outer, true);
  EXPECT_FALSE(names->Answers(outer));
  VisibleNames::Destroy(names);
}

}  // namespace
