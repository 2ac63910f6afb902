#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "script/ScriptArena.h"
#include "script/ScriptNameIndex.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

ScriptSymbol* Sym(ScriptArena& arena, const char* name, int32_t typeId = TYPEID_INT, int32_t kind = SYMBOL_LOCAL) {
  ScriptSymbol* s = ScriptSymbol::Create(&arena, name);
  s->typeId = typeId;
  s->kind = kind;
  return s;
}

TEST(TypeTableTest, BuiltinTypes) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  ASSERT_TRUE(types.Ok());
  struct Row {
    const char* name;
    int32_t id, kind, base;
    bool interface;
  };
  const Row rows[] = {
      {"void", 0, TYPE_SCALAR, 0, false}, {"i32x", 2, TYPE_SCALAR, 2, false},
      {"f32x", 3, TYPE_SCALAR, 3, false}, {"szx", 1, TYPE_SCALAR, 1, false},
      {"boolx", 10, TYPE_SCALAR, 2, false}, {"f64x", 11, TYPE_SCALAR, 3, false},
      {"Interface", 12, TYPE_INTERFACE, 12, true},
  };
  ASSERT_EQ(types.Count(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(rows[i].name);
    ScriptType* t = types.Item(i);
    EXPECT_STREQ(t->Name(), rows[i].name);
    EXPECT_EQ(t->Id(), rows[i].id);
    EXPECT_EQ(t->Kind(), rows[i].kind);
    EXPECT_EQ(t->Base(), rows[i].base);
    EXPECT_EQ(t->IsInterface(), rows[i].interface);
    EXPECT_EQ(types.FindByName(rows[i].name), t);
    EXPECT_EQ(types.FindById(rows[i].id), t);
    EXPECT_EQ(t->Size(types), 1);
  }
  EXPECT_EQ(types.NextUserId(), 13);
  EXPECT_EQ(types.FindById(-12), types.Item(6));
  EXPECT_EQ(types.FindById(-2), types.Item(1));
  EXPECT_EQ(types.FindById(13), nullptr);
  EXPECT_EQ(types.FindById(INT32_MIN), nullptr);
  EXPECT_EQ(types.FindByName("I32x"), nullptr);
  EXPECT_EQ(types.FindByName("i32"), nullptr);
}

TEST(TypeTableTest, NewIdsAliasesAndRepeatedNames) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  ScriptType* a = types.NewType();
  EXPECT_STREQ(a->Name(), "???");
  a->SetName("Cheval");
  a->SetKind(TYPE_CLASS);
  a->SetBase(BASE_OBJECT);
  ASSERT_TRUE(types.Add(a, true));
  EXPECT_EQ(a->Id(), 13);

  // An alias: the same id and base under a second name, added without a new id.
  ScriptType* alias = types.NewType();
  alias->SetName("entier");
  alias->SetId(TYPEID_INT);
  alias->SetBase(TYPEID_INT);
  ASSERT_TRUE(types.Add(alias, false));
  EXPECT_EQ(types.FindByName("entier"), alias);
  EXPECT_EQ(types.FindById(TYPEID_INT), types.FindByName("i32x"));

  ScriptType* again = types.NewType();
  again->SetName("Cheval");
  ASSERT_TRUE(types.Add(again, true));
  EXPECT_EQ(again->Id(), 14);
  EXPECT_EQ(types.FindByName("Cheval"), a);  // the first of a name wins

  // Many types: the item array grows by ten and every name stays findable.
  for (int i = 0; i < 300; ++i) {
    ScriptType* t = types.NewType();
    t->SetName(("T" + std::to_string(i)).c_str());
    ASSERT_TRUE(types.Add(t, true));
  }
  for (int i = 0; i < 300; ++i) {
    ScriptType* t = types.FindByName(("T" + std::to_string(i)).c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Id(), 15 + i);
    EXPECT_EQ(types.FindById(-(15 + i)), t);
  }
}

TEST(TypeTableTest, TheFirstOfANameOrIdStaysFoundAsTheTableGrows) {
  // Thousands of types (a large program declares one per function), each
  // name twice and each id shared with an alias added later: lookups by name
  // and by id keep finding the first, before and after the index widens.
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  std::vector<ScriptType*> first;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3000; ++i) {
      ScriptType* t = types.NewType();
      t->SetName(("F" + std::to_string(i)).c_str());
      ASSERT_TRUE(types.Add(t, true));
      if (round == 0) first.push_back(t);
      ScriptType* alias = types.NewType();
      alias->SetName(("A" + std::to_string(round) + "_" + std::to_string(i)).c_str());
      alias->SetId(first[i]->Id());
      ASSERT_TRUE(types.Add(alias, false));
      if (i % 500 == 0) {
        EXPECT_EQ(types.FindByName(("F" + std::to_string(i)).c_str()), first[i]);
        EXPECT_EQ(types.FindById(first[i]->Id()), first[i]);
      }
    }
  }
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(types.FindByName(("F" + std::to_string(i)).c_str()), first[i]);
    EXPECT_EQ(types.FindById(first[i]->Id()), first[i]);
    EXPECT_EQ(types.FindById(-first[i]->Id()), first[i]);
  }
  EXPECT_EQ(types.FindById(types.NextUserId()), nullptr);
  EXPECT_EQ(types.FindById(INT32_MIN), nullptr);
  EXPECT_EQ(types.FindById(0x7FFFFFFF), nullptr);
}

TEST(SymbolTableTest, ScopesChainAndNoNameHidesAnother) {
  ScriptArena arena(nullptr);
  SymbolTable global(&arena, nullptr);
  SymbolTable params(&arena, &global);
  SymbolTable block(&arena, &params);

  ASSERT_TRUE(global.Add(Sym(arena, "count", TYPEID_INT, SYMBOL_GLOBAL)));
  ASSERT_TRUE(params.Add(Sym(arena, "p")));
  ASSERT_TRUE(block.Add(Sym(arena, "local")));

  // A local named like a global or a parameter is refused; the symbol stays ours.
  for (const char* name : {"count", "p", "local"}) {
    ScriptSymbol* s = Sym(arena, name);
    EXPECT_FALSE(block.Add(s)) << name;
    ScriptSymbol::Destroy(&arena, s);
  }
  // An inner name does not block the outer scope, which cannot see it.
  ScriptSymbol* outer = Sym(arena, "local");
  EXPECT_TRUE(global.Add(outer));

  EXPECT_EQ(block.Find("count", true), global.Item(0));
  EXPECT_EQ(block.Find("count", false), nullptr);
  EXPECT_EQ(block.Find("local", true), block.Item(0));
  EXPECT_EQ(params.Find("local", true), outer);
  EXPECT_EQ(block.Find("Count", true), nullptr);
  EXPECT_EQ(block.Find("", true), nullptr);

  EXPECT_EQ(block.Count(), 1);
  EXPECT_EQ(block.Item(1), nullptr);
  EXPECT_EQ(block.Item(-1), nullptr);
}

// A lookup from the innermost open scope sees exactly the names of the open
// scopes of its chain, however the scopes open and close: names leave with
// their scope, a scope closed before the ones inside it takes their names
// too, a scope opened beside the innermost one is seen by no other, and a
// name held twice in the chain is found in the nearest scope.
TEST(SymbolTableTest, LookupsFromTheInnermostScopeSeeTheOpenChain) {
  ScriptArena arena(nullptr);
  SymbolTable* global = SymbolTable::Create(&arena, nullptr);
  ASSERT_TRUE(global->Add(Sym(arena, "g", TYPEID_INT, SYMBOL_GLOBAL)));

  // Nested scopes of many names each (the shared table grows and names
  // leave from the middle of its runs), closed one by one.
  {
    constexpr int kDepth = 6;
    constexpr int kNames = 40;
    std::vector<SymbolTable*> chain{global};
    auto nameOf = [](int depth, int i) { return "n" + std::to_string(depth) + "_" + std::to_string(i); };
    for (int d = 1; d <= kDepth; ++d) {
      chain.push_back(SymbolTable::Create(&arena, chain.back()));
      for (int i = 0; i < kNames; ++i) ASSERT_TRUE(chain.back()->Add(Sym(arena, nameOf(d, i).c_str())));
    }
    for (int open = kDepth; open >= 0; --open) {
      SymbolTable* innermost = chain[static_cast<size_t>(open)];
      EXPECT_EQ(innermost->Find("g", true), global->Item(0)) << open;
      for (int d = 1; d <= kDepth; ++d) {
        for (int i = 0; i < kNames; ++i) {
          const std::string name = nameOf(d, i);
          ScriptSymbol* expected = d <= open ? chain[static_cast<size_t>(d)]->Item(i) : nullptr;
          ASSERT_EQ(innermost->Find(name.c_str(), true), expected) << name << " with " << open << " open";
          // A closed scope's name may be declared again.
          if (d > open && i == 0) {
            ScriptSymbol* again = Sym(arena, name.c_str());
            SymbolTable* probe = SymbolTable::Create(&arena, innermost);
            EXPECT_TRUE(probe->Add(again)) << name;
            SymbolTable::Destroy(probe);
          }
        }
      }
      if (open > 0) SymbolTable::Destroy(innermost);
    }
  }

  // A scope closed while a scope inside it is still open.
  SymbolTable* params = SymbolTable::Create(&arena, global);
  ASSERT_TRUE(params->Add(Sym(arena, "p")));
  SymbolTable* block = SymbolTable::Create(&arena, params);
  ASSERT_TRUE(block->Add(Sym(arena, "b")));
  SymbolTable* inner = SymbolTable::Create(&arena, block);
  ASSERT_TRUE(inner->Add(Sym(arena, "i")));
  SymbolTable::Destroy(block);
  EXPECT_EQ(params->Find("b", true), nullptr);
  EXPECT_EQ(params->Find("i", true), nullptr);
  EXPECT_EQ(params->Find("p", true), params->Item(0));
  SymbolTable* next = SymbolTable::Create(&arena, params);
  EXPECT_EQ(next->Find("i", true), nullptr);
  EXPECT_TRUE(next->Add(Sym(arena, "i")));
  EXPECT_EQ(next->Find("p", true), params->Item(0));
  SymbolTable::Destroy(next);
  SymbolTable::Destroy(inner);

  // A scope opened beside the innermost one: neither sees the other's names.
  SymbolTable* open = SymbolTable::Create(&arena, params);
  ASSERT_TRUE(open->Add(Sym(arena, "a")));
  SymbolTable* beside = SymbolTable::Create(&arena, params);
  ASSERT_TRUE(beside->Add(Sym(arena, "x")));
  ASSERT_TRUE(beside->Add(Sym(arena, "a")));
  EXPECT_EQ(open->Find("x", true), nullptr);
  EXPECT_EQ(open->Find("a", true), open->Item(0));
  EXPECT_EQ(beside->Find("a", true), beside->Item(1));
  EXPECT_EQ(beside->Find("p", true), params->Item(0));
  SymbolTable::Destroy(beside);

  // A name the enclosing scope gets after the innermost one took it.
  ASSERT_TRUE(open->Add(Sym(arena, "late")));
  ScriptSymbol* outerLate = Sym(arena, "late");
  ASSERT_TRUE(params->Add(outerLate));
  EXPECT_EQ(open->Find("late", true), open->Item(1));
  EXPECT_EQ(params->Find("late", true), outerLate);
  SymbolTable::Destroy(open);
  EXPECT_EQ(params->Find("late", true), outerLate);
  EXPECT_EQ(params->Find("a", true), nullptr);
  SymbolTable::Destroy(params);

  SymbolTable* again = SymbolTable::Create(&arena, global);
  for (const char* name : {"p", "late", "a", "x", "b", "i"}) EXPECT_EQ(again->Find(name, true), nullptr) << name;
  EXPECT_EQ(again->Find("g", true), global->Item(0));
  SymbolTable::Destroy(again);
  SymbolTable::Destroy(global);
}

TEST(SymbolTableTest, CapacityStartsAtTenAndDoubles) {
  ScriptArena arena(nullptr);
  SymbolTable table(&arena, nullptr);
  EXPECT_EQ(table.Capacity(), 0);
  const int32_t expected[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20};
  for (int i = 0; i < 11; ++i) {
    ASSERT_TRUE(table.Add(Sym(arena, ("m" + std::to_string(i)).c_str())));
    EXPECT_EQ(table.Capacity(), expected[i]);
  }
  for (int i = 11; i < 21; ++i) ASSERT_TRUE(table.Add(Sym(arena, ("m" + std::to_string(i)).c_str())));
  EXPECT_EQ(table.Capacity(), 40);
}

TEST(SymbolTableTest, ManyNamesStayFindable) {
  ScriptArena arena(nullptr);
  SymbolTable table(&arena, nullptr);
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(table.Add(Sym(arena, ("name_" + std::to_string(i)).c_str())));
  for (int i = 0; i < 2000; ++i) {
    ScriptSymbol* s = table.Find(("name_" + std::to_string(i)).c_str(), false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, table.Item(i));
  }
  EXPECT_EQ(table.Find("name_2000", false), nullptr);
}

// "bA" and "ca" leave the name hash in the same state, so two names of one
// length that differ only there (wherever it stands) share hash and length:
// only their characters tell them apart.
std::string CollidingName(size_t length, size_t at, const char* pair) {
  std::string name(length, 'x');
  name.replace(at, 2, pair);
  return name;
}

// Every significant length and every place of the difference, so that each
// word of the character compare is the one that differs somewhere: in a
// scope searched straight through, in one with hash slots, in the type
// table and in the arena's interned names.
TEST(SymbolTableTest, NamesOfOneHashAndLengthAreToldApartByTheirCharacters) {
  ScriptArena arena(nullptr);
  SymbolTable slotted(&arena, nullptr);
  for (int i = 0; i < 2 * ScriptNameIndex::kLinearMost; ++i)
    ASSERT_TRUE(slotted.Add(Sym(arena, ("filler" + std::to_string(i)).c_str())));
  TypeTable types(&arena);
  for (size_t length = 2; length <= ScriptName::kSignificantLength; ++length) {
    for (size_t at = 0; at + 2 <= length; ++at) {
      const std::string a = CollidingName(length, at, "bA");
      const std::string b = CollidingName(length, at, "ca");
      const ScriptName nameA = ScriptName::Of(a.c_str());
      const ScriptName nameB = ScriptName::Of(b.c_str());
      ASSERT_EQ(nameA.hash, nameB.hash) << a;
      SCOPED_TRACE(a);

      const char* internedA = arena.Name(nameA);
      const char* internedB = arena.Name(nameB);
      EXPECT_NE(internedA, internedB);
      EXPECT_EQ(internedB, b);
      EXPECT_EQ(arena.Name(nameA), internedA);

      SymbolTable linear(&arena, nullptr);
      for (SymbolTable* table : {&linear, &slotted}) {
        ScriptSymbol* symbolA = Sym(arena, a.c_str());
        ASSERT_TRUE(table->Add(symbolA));
        EXPECT_EQ(table->Find(nameB, false), nullptr);
        EXPECT_EQ(table->Find(b.c_str(), false), nullptr);
        ScriptSymbol* symbolB = Sym(arena, b.c_str());
        ASSERT_TRUE(table->Add(symbolB));
        EXPECT_EQ(table->Find(nameA, false), symbolA);
        EXPECT_EQ(table->Find(nameB, false), symbolB);
        EXPECT_EQ(table->Find(a.c_str(), false), symbolA);
        EXPECT_EQ(table->Find(b.c_str(), false), symbolB);
      }

      ScriptType* type = types.NewType();
      ASSERT_TRUE(type->SetName(a.c_str()));
      ASSERT_TRUE(types.Add(type, true));
      EXPECT_EQ(types.FindByName(nameA), type);
      EXPECT_EQ(types.FindByName(nameB), nullptr);
    }
  }
}

// The interned-name table marks an empty slot by a zero tag: a name whose
// hash is 0 (tagged like one of hash 1) still is interned once, and told
// apart from the names of hash 1, before and after the table grows.
TEST(ScriptArenaTest, NamesOfHashZeroAreInternedOnce) {
  ScriptArena arena(nullptr);
  const struct {
    const char* text;
    uint32_t hash;
  } rows[] = {{"zero", 0}, {"one", 1}, {"uno", 1}, {"nil", 0}};
  std::vector<const char*> interned;
  for (const auto& row : rows) {
    const char* name = arena.Name(ScriptName{row.text, static_cast<uint32_t>(std::strlen(row.text)), row.hash});
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, row.text);
    for (const char* other : interned) EXPECT_NE(name, other) << row.text;
    interned.push_back(name);
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      const ScriptName name{rows[i].text, static_cast<uint32_t>(std::strlen(rows[i].text)), rows[i].hash};
      EXPECT_EQ(arena.Name(name), interned[i]) << rows[i].text << " round " << round;
    }
    for (int i = 0; i < 1000; ++i) ASSERT_NE(arena.Name(("filler" + std::to_string(i)).c_str()), nullptr);
  }
}

TEST(ScriptSymbolTest, NamesAreCutTo79Characters) {
  const std::string longName(120, 'n');
  ScriptArena arena(nullptr);
  ScriptSymbol* s = Sym(arena, longName.c_str());
  EXPECT_EQ(std::string(s->name), std::string(79, 'n'));
  SymbolTable table(&arena, nullptr);
  ASSERT_TRUE(table.Add(s));
  EXPECT_EQ(table.Find(std::string(79, 'n').c_str(), false), s);
  // The long name as written finds it too, and a name that differs only
  // past the 79th character is the same name.
  EXPECT_EQ(table.Find(longName.c_str(), false), s);
  ScriptSymbol* twin = Sym(arena, (std::string(79, 'n') + "other").c_str());
  EXPECT_FALSE(table.Add(twin));
  ScriptSymbol::Destroy(&arena, twin);

  TypeTable types(&arena);
  ScriptType* t = types.NewType();
  t->SetName(longName.c_str());
  ASSERT_TRUE(types.Add(t, true));
  EXPECT_EQ(types.FindByName(longName.c_str()), t);
}

// A type keeps the length and hash its name was interned with, and the type
// table files the type under them: they must be those of the name it holds
// (its first 79 characters), however the name was given.
TEST(ScriptTypeTest, HashedNameIsTheNameItHolds) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  const std::string longName(120, 't');
  for (const char* name : {"", "T", "Runner", "Screen17State", longName.c_str()}) {
    for (bool hashed : {false, true}) {
      ScriptType* type = types.NewType();
      ASSERT_TRUE(hashed ? type->SetName(ScriptName::Of(name)) : type->SetName(name));
      const ScriptName held = ScriptName::Of(type->Name());
      const ScriptName kept = type->HashedName();
      EXPECT_EQ(kept.text, type->Name()) << name;
      EXPECT_EQ(kept.Significant(), held.Significant()) << name;
      EXPECT_EQ(kept.hash, held.hash) << name;
      ASSERT_TRUE(types.Add(type, true));
      // The first type of a name is the one found.
      if (!hashed) {
        EXPECT_EQ(types.FindByName(name), type) << name;
      }
    }
  }
  ScriptType* released = types.NewType();
  ASSERT_TRUE(released->SetName("Gone"));
  released->Release();
  EXPECT_EQ(released->HashedName().hash, ScriptName::Of("!!!").hash);
  ScriptType::Destroy(released);
}

// A symbol keeps the hash its name was interned with and the scope taking
// it reuses that; a symbol whose name is set by hand carries none and is
// hashed by the scope. Either kind finds and refuses the other's names.
TEST(ScriptSymbolTest, ScopesTakeHashedAndHandNamedSymbolsAlike) {
  ScriptArena arena(nullptr);
  SymbolTable table(&arena, nullptr);
  const std::string longName(100, 'q');
  struct Row {
    const char* name;
    bool byHand;
  };
  const Row rows[] = {{"a", false}, {"out", true}, {"", false}, {longName.c_str(), false}, {"m33", true}};
  std::vector<ScriptSymbol*> added;
  for (const Row& row : rows) {
    ScriptSymbol* s = nullptr;
    if (row.byHand) {
      s = ScriptSymbol::Create(&arena, "placeholder");
      s->name = arena.Name(row.name);
      s->nameLength = ScriptSymbol::kNameUnhashed;
    } else {
      // As the compiler does for a token: measured and hashed beforehand.
      s = ScriptSymbol::Create(&arena, ScriptName::Of(row.name));
      EXPECT_EQ(s->nameHash, ScriptName::Of(s->name).hash) << row.name;
      EXPECT_EQ(s->nameLength, ScriptName::Of(s->name).length) << row.name;
    }
    ASSERT_TRUE(table.Add(s)) << row.name;
    added.push_back(s);
  }
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(table.Find(rows[i].name, false), added[i]) << rows[i].name;
    EXPECT_EQ(table.Find(ScriptName::Of(rows[i].name), false), added[i]) << rows[i].name;
    // A second symbol of the name, made either way, is refused.
    for (bool byHand : {false, true}) {
      ScriptSymbol* twin = ScriptSymbol::Create(&arena, byHand ? "placeholder" : rows[i].name);
      if (byHand) {
        twin->name = arena.Name(rows[i].name);
        twin->nameLength = ScriptSymbol::kNameUnhashed;
      }
      EXPECT_FALSE(table.Add(twin)) << rows[i].name << (byHand ? " by hand" : "");
      ScriptSymbol::Destroy(&arena, twin);
    }
  }
  EXPECT_EQ(table.Find("placeholder", false), nullptr);
}

TEST(ScriptSymbolTest, DynamicArrayMark) {
  ScriptSymbol s;
  s.typeId = 13;
  EXPECT_FALSE(s.IsDynamicArray());
  s.MarkDynamicArray();
  EXPECT_EQ(s.typeId, -13);
  EXPECT_TRUE(s.IsDynamicArray());
  EXPECT_EQ(s.ElementTypeId(), 13);
  s.MarkDynamicArray();
  EXPECT_EQ(s.typeId, -13);
}

// A function-pointer parameter carries its own parameters. Parameter copies
// are made once per table and shared by every copy of a symbol; all of it
// comes from the arena and goes back to the block with it.
TEST(ScriptSymbolTest, ParameterCopiesAreShared) {
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Parser");
    {
      ScriptArena arena(&block);
      SymbolTable callbackParams(&arena, nullptr);
      ScriptSymbol* a = ScriptSymbol::Create(&arena, "x");
      a->typeId = TYPEID_STRING;
      ASSERT_TRUE(callbackParams.Add(a));

      SymbolTable params(&arena, nullptr);
      ScriptSymbol* cb = ScriptSymbol::Create(&arena, "cb");
      cb->typeId = 20;
      cb->address = 1;
      cb->byReference = true;
      ASSERT_TRUE(cb->CopyParameters(callbackParams));
      ASSERT_TRUE(params.Add(cb));
      ScriptSymbol* n = ScriptSymbol::Create(&arena, "n");
      n->typeId = TYPEID_INT;
      n->referenced = true;
      ASSERT_TRUE(params.Add(n));

      ScriptSymbol* fn = ScriptSymbol::Create(&arena, "Run");
      fn->kind = SYMBOL_FUNCTION;
      ASSERT_TRUE(fn->CopyParameters(params));
      EXPECT_EQ(fn->count, 2);
      ASSERT_EQ(fn->memberCount, 2);
      EXPECT_STREQ(fn->members[0].name, "cb");
      EXPECT_EQ(fn->members[0].typeId, 20);
      EXPECT_EQ(fn->members[0].address, 1);
      EXPECT_TRUE(fn->members[0].byReference);
      EXPECT_FALSE(fn->members[1].referenced);
      ASSERT_EQ(fn->members[0].memberCount, 1);
      EXPECT_STREQ(fn->members[0].members[0].name, "x");
      EXPECT_EQ(fn->members[0].members[0].typeId, TYPEID_STRING);
      EXPECT_NE(&fn->members[0].members[0], a);

      // A second copy of the same table shares the first one's copies; a
      // table that got another item since gets new ones.
      ScriptSymbol* again = ScriptSymbol::Create(&arena, "Again");
      ASSERT_TRUE(again->CopyParameters(params));
      EXPECT_EQ(again->members, fn->members);
      ScriptSymbol* more = ScriptSymbol::Create(&arena, "more");
      ASSERT_TRUE(params.Add(more));
      ASSERT_TRUE(again->CopyParameters(params));
      EXPECT_EQ(again->count, 3);
      EXPECT_NE(again->members, fn->members);
      EXPECT_EQ(fn->count, 2);
      EXPECT_STREQ(fn->members[1].name, "n");

      ScriptSymbol* copy = ScriptSymbol::Create(&arena, "NoName");
      fn->referenced = true;
      copy->CopyFrom(*fn);
      EXPECT_STREQ(copy->name, "Run");
      EXPECT_EQ(copy->kind, SYMBOL_FUNCTION);
      EXPECT_EQ(copy->count, 2);
      EXPECT_FALSE(copy->referenced);
      ASSERT_EQ(copy->memberCount, 2);
      EXPECT_EQ(copy->members, fn->members);

      // An empty table clears the parameters.
      SymbolTable none(&arena, nullptr);
      ASSERT_TRUE(copy->CopyParameters(none));
      EXPECT_EQ(copy->count, 0);
      EXPECT_EQ(copy->members, nullptr);

      ScriptSymbol::Destroy(&arena, copy);
      ScriptSymbol::Destroy(&arena, again);
      ScriptSymbol::Destroy(&arena, fn);
    }
    EXPECT_EQ(block.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
}

// Builds a structure of the given member types (each with an array length).
ScriptType* Struct(TypeTable& types, const char* name, std::initializer_list<std::pair<int32_t, int32_t>> members) {
  SymbolTable* table = SymbolTable::Create(types.Arena(), nullptr);
  int i = 0;
  for (auto [typeId, length] : members) {
    ScriptSymbol* s = ScriptSymbol::Create(types.Arena(), ("m" + std::to_string(i++)).c_str());
    s->typeId = typeId;
    s->count = length;
    EXPECT_TRUE(table->Add(s));
  }
  ScriptType* t = types.NewType();
  t->SetName(name);
  t->SetKind(TYPE_STRUCT);
  t->SetMembers(table);
  EXPECT_TRUE(types.Add(t, true));
  return t;
}

TEST(ScriptTypeTest, SizesInValueSlots) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  const int32_t I = TYPEID_INT;
  ScriptType* three = Struct(types, "Three", {{I, 0}, {I, 0}, {I, 0}});
  EXPECT_EQ(three->MemberCount(), 10);
  EXPECT_EQ(three->Size(types), 3);  // the spare entries of its member table count nothing

  ScriptType* eleven = Struct(types, "Eleven", {{I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0},
                                                {I, 0}, {I, 0}, {I, 0}});
  EXPECT_EQ(eleven->MemberCount(), 20);
  EXPECT_EQ(eleven->Size(types), 11);

  ScriptType* empty = Struct(types, "Empty", {});
  EXPECT_EQ(empty->Size(types), 0);

  // A fixed array counts its length.
  ScriptType* arrays = Struct(types, "Arrays", {{TYPEID_STRING, 4}, {I, 0}});
  EXPECT_EQ(arrays->Size(types), 4 + 1);
  ScriptType* lastArray = Struct(types, "LastArray", {{I, 0}, {TYPEID_FLOAT, 5}});
  EXPECT_EQ(lastArray->Size(types), 1 + 5);

  // Nested structures add up their sizes, however deep: eight levels of a
  // structure around one int are still one slot.
  ScriptType* nested = Struct(types, "Nested", {{three->Id(), 0}, {I, 0}});
  EXPECT_EQ(nested->Size(types), 3 + 1);
  ScriptType* nestedLast = Struct(types, "NestedLast", {{I, 0}, {three->Id(), 2}});
  EXPECT_EQ(nestedLast->Size(types), 1 + 2 * 3);
  ScriptType* level = Struct(types, "Level0", {{I, 0}});
  for (int i = 1; i <= 8; ++i) level = Struct(types, ("Level" + std::to_string(i)).c_str(), {{level->Id(), 0}});
  EXPECT_EQ(level->Size(types), 1);

  // A dynamic array member counts one element of its type.
  ScriptType* dynamic = Struct(types, "Dynamic", {{-three->Id(), 0}});
  EXPECT_EQ(dynamic->Size(types), 3);
  // A function pointer is one slot, though its count holds its parameters.
  ScriptType* fn = types.NewType();
  fn->SetName("Fn");
  fn->SetKind(TYPE_FUNCTION);
  ASSERT_TRUE(types.Add(fn, true));
  EXPECT_EQ(Struct(types, "WithPointer", {{fn->Id(), 3}, {I, 0}})->Size(types), 2);

  // A class is one slot, whatever its members.
  ScriptType* cls = types.NewType();
  cls->SetName("Obj");
  cls->SetKind(TYPE_CLASS);
  cls->SetBase(BASE_OBJECT);
  SymbolTable* members = SymbolTable::Create(&arena, nullptr);
  ASSERT_TRUE(members->Add(Sym(arena, "a")));
  ASSERT_TRUE(members->Add(Sym(arena, "b")));
  cls->SetMembers(members);
  ASSERT_TRUE(types.Add(cls, true));
  EXPECT_EQ(cls->Size(types), 1);
  EXPECT_EQ(cls->MemberCount(), 10);
  EXPECT_EQ(cls->FindMember("b"), members->Item(1));
  EXPECT_EQ(cls->Member(0), members->Item(0));
  EXPECT_EQ(cls->Member(2), nullptr);

  // Attaching a new member table replaces (and frees) the old one.
  SymbolTable* replaced = SymbolTable::Create(&arena, nullptr);
  ASSERT_TRUE(replaced->Add(Sym(arena, "c")));
  cls->SetMembers(replaced);
  EXPECT_EQ(cls->FindMember("a"), nullptr);
  EXPECT_NE(cls->FindMember("c"), nullptr);

  // Deep nesting saturates instead of overflowing.
  ScriptType* big = three;
  for (int i = 0; i < 12; ++i) {
    big = Struct(types, ("Big" + std::to_string(i)).c_str(), {{big->Id(), 1000}});
  }
  EXPECT_EQ(big->Size(types), INT32_MAX);
}

TEST(ScriptTypeTest, Compatibility) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  ScriptType* i32 = types.FindByName("i32x");
  ScriptType* f32 = types.FindByName("f32x");
  ScriptType* sz = types.FindByName("szx");
  ScriptType* boolx = types.FindByName("boolx");
  ScriptType* f64 = types.FindByName("f64x");
  ScriptType* iface = types.FindByName("Interface");

  EXPECT_TRUE(i32->IsCompatible(*i32));
  EXPECT_TRUE(boolx->IsCompatible(*i32));  // distinct ids, same base
  EXPECT_TRUE(i32->IsCompatible(*boolx));
  EXPECT_TRUE(f64->IsCompatible(*f32));
  EXPECT_FALSE(i32->IsCompatible(*f32));
  EXPECT_FALSE(sz->IsCompatible(*i32));

  // The interface type accepts integers only; the reverse goes by kind.
  EXPECT_TRUE(iface->IsCompatible(*i32));
  EXPECT_TRUE(iface->IsCompatible(*boolx));
  EXPECT_FALSE(iface->IsCompatible(*sz));
  EXPECT_FALSE(i32->IsCompatible(*iface));

  auto function = [&](const char* name, int32_t ret, int32_t param) {
    ScriptType* t = types.NewType();
    t->SetName(name);
    t->SetKind(TYPE_FUNCTION);
    t->SetBase(ret);
    EXPECT_TRUE(t->AddParam(param));
    EXPECT_TRUE(types.Add(t, true));
    return t;
  };
  ScriptType* takesInt = function("F1", TYPEID_INT, TYPEID_INT);
  ScriptType* takesText = function("F2", TYPEID_INT, TYPEID_STRING);
  ScriptType* returnsText = function("F3", TYPEID_STRING, TYPEID_INT);
  EXPECT_STREQ(takesInt->Member(0)->name, "arg0");
  EXPECT_EQ(takesInt->Member(0)->typeId, TYPEID_INT);
  EXPECT_EQ(takesInt->ParamCounter(), 1);
  EXPECT_EQ(takesInt->MemberCount(), 0);
  EXPECT_TRUE(takesInt->IsCompatible(*takesText));  // parameters are not compared
  EXPECT_FALSE(takesInt->IsCompatible(*returnsText));
  EXPECT_FALSE(takesInt->IsCompatible(*i32));

  ScriptType* s1 = Struct(types, "S1", {{TYPEID_INT, 0}});
  ScriptType* s2 = Struct(types, "S2", {{TYPEID_INT, 0}});
  EXPECT_TRUE(s1->IsCompatible(*s1));
  EXPECT_FALSE(s1->IsCompatible(*s2));
}

TEST(ScriptTypeTest, ParametersAndRelease) {
  ScriptArena arena(nullptr);
  TypeTable types(&arena);
  ScriptType* t = types.NewType();
  t->SetKind(TYPE_FUNCTION);
  t->SetBase(TYPEID_VOID);
  ASSERT_TRUE(t->AddParam(TYPEID_INT));
  ASSERT_TRUE(t->AddParam(TYPEID_STRING));
  t->SetVariadic(true);
  EXPECT_EQ(t->ParamCounter(), 2);
  EXPECT_EQ(t->Members()->Count(), 2);
  EXPECT_STREQ(t->Member(1)->name, "arg1");
  EXPECT_EQ(t->Member(1)->typeId, TYPEID_STRING);
  EXPECT_NE(t->FindMember("arg0"), nullptr);
  // Parameters added once the table exists go straight into it, numbered on.
  ASSERT_TRUE(t->AddParam(TYPEID_FLOAT));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(t->AddParam(TYPEID_INT));
  ASSERT_EQ(t->Members()->Count(), 23);
  EXPECT_STREQ(t->Member(2)->name, "arg2");
  EXPECT_EQ(t->Member(2)->typeId, TYPEID_FLOAT);
  EXPECT_STREQ(t->Member(22)->name, "arg22");
  EXPECT_EQ(t->MemberCount(), 0);

  // Many parameters never asked for, then released.
  ScriptType* unused = types.NewType();
  unused->SetKind(TYPE_FUNCTION);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(unused->AddParam(TYPEID_INT + i % 2));
  EXPECT_EQ(unused->ParamCounter(), 100);
  unused->Release();
  EXPECT_EQ(unused->Members(), nullptr);
  ScriptType* asked = types.NewType();
  asked->SetKind(TYPE_FUNCTION);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(asked->AddParam(TYPEID_INT + i % 2));
  EXPECT_STREQ(asked->Member(99)->name, "arg99");
  EXPECT_EQ(asked->Member(99)->typeId, TYPEID_FLOAT);
  EXPECT_EQ(asked->FindMember("arg98")->typeId, TYPEID_INT);
  ScriptType::Destroy(unused);
  ScriptType::Destroy(asked);

  t->Release();
  EXPECT_STREQ(t->Name(), "!!!");
  EXPECT_EQ(t->Kind(), 0);
  EXPECT_EQ(t->Id(), 0);
  EXPECT_EQ(t->Base(), 0);
  EXPECT_EQ(t->MemberCount(), 1);
  EXPECT_EQ(t->Members(), nullptr);
  EXPECT_EQ(t->Member(0), nullptr);
  ScriptType::Destroy(t);
}

// Scopes opened and closed by the thousand reuse the pieces the closed ones
// gave back; releasing the arena gives every byte back to the block.
TEST(TypeTableTest, EverythingReturnsToTheBlock) {
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 22, "Parser");
    {
      ScriptArena arena(&block);
      TypeTable* types = TypeTable::Create(&arena);
      ASSERT_NE(types, nullptr);
      ASSERT_TRUE(types->Ok());
      SymbolTable* global = SymbolTable::Create(&arena, nullptr);
      for (int i = 0; i < 30; ++i) {
        ScriptType* t = types->NewType();
        t->SetName(("T" + std::to_string(i)).c_str());
        t->SetKind(TYPE_FUNCTION);
        ASSERT_TRUE(t->AddParam(TYPEID_INT));
        ASSERT_TRUE(types->Add(t, true));
        ScriptSymbol* s = ScriptSymbol::Create(&arena, t->Name());
        s->typeId = t->Id();
        ASSERT_TRUE(s->CopyParameters(*t->Members()));
        ASSERT_TRUE(global->Add(s));
      }
      int32_t chunks = -1;
      for (int round = 0; round < 2000; ++round) {
        SymbolTable* scope = SymbolTable::Create(&arena, global);
        ASSERT_NE(scope, nullptr);
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(scope->Add(Sym(arena, ("local" + std::to_string(i)).c_str())));
        EXPECT_NE(scope->Find("local11", false), nullptr);
        SymbolTable::Destroy(scope);
        if (round == 0) chunks = block.UsedChunkCount();
      }
      EXPECT_EQ(block.UsedChunkCount(), chunks);
      SymbolTable::Destroy(global);
      TypeTable::Destroy(types);
      arena.Release();
      EXPECT_EQ(block.UsedChunkCount(), 0);
      // The arena serves again after a release.
      EXPECT_NE(SymbolTable::Create(&arena, nullptr), nullptr);
    }
    EXPECT_EQ(block.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
}

// Names are stored once: the same text gives the same pointer, a name is
// cut to its first 79 characters, and pieces of any size come back intact.
TEST(ScriptArenaTest, InternedNamesAndPieces) {
  ScriptArena arena(nullptr);
  const char* a = arena.Name("speed");
  EXPECT_STREQ(a, "speed");
  EXPECT_EQ(arena.Name(std::string("speed").c_str()), a);
  EXPECT_NE(arena.Name("speed2"), a);
  EXPECT_STREQ(arena.Name(nullptr), "");
  const std::string longName(200, 'q');
  const char* cut = arena.Name(longName.c_str());
  EXPECT_EQ(std::string(cut), std::string(79, 'q'));
  EXPECT_EQ(arena.Name((std::string(79, 'q') + "x").c_str()), cut);
  std::vector<const char*> names;
  for (int i = 0; i < 5000; ++i) names.push_back(arena.Name(("n" + std::to_string(i)).c_str()));
  for (int i = 0; i < 5000; i += 7) EXPECT_EQ(arena.Name(("n" + std::to_string(i)).c_str()), names[i]);
  EXPECT_EQ(arena.Name("speed"), a);

  // Small pieces given back are handed out again; large ones stand alone.
  void* small = arena.Alloc(40);
  arena.Free(small, 40);
  EXPECT_EQ(arena.Alloc(36), small);
  std::vector<char*> pieces;
  for (size_t size : {1, 8, 100, 512, 513, 4096, 100000}) {
    auto* p = static_cast<char*>(arena.Alloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
    std::memset(p, static_cast<int>(size & 0xFF), size);
    pieces.push_back(p);
  }
  size_t k = 0;
  for (size_t size : {1, 8, 100, 512, 513, 4096, 100000}) {
    EXPECT_EQ(static_cast<unsigned char>(pieces[k][size - 1]), size & 0xFF) << size;
    arena.Free(pieces[k++], size);
  }
}

}  // namespace
