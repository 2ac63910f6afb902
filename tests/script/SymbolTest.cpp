#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

ScriptSymbol* Sym(const char* name, int32_t typeId = TYPEID_INT, int32_t kind = SYMBOL_LOCAL) {
  ScriptSymbol* s = ScriptSymbol::Create(nullptr, name);
  s->typeId = typeId;
  s->kind = kind;
  return s;
}

TEST(TypeTableTest, BuiltinTypes) {
  TypeTable types(nullptr, nullptr);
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
  TypeTable types(nullptr, nullptr);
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
  TypeTable types(nullptr, nullptr);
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
  SymbolTable global(nullptr, nullptr);
  SymbolTable params(nullptr, &global);
  SymbolTable block(nullptr, &params);

  ASSERT_TRUE(global.Add(Sym("count", TYPEID_INT, SYMBOL_GLOBAL)));
  ASSERT_TRUE(params.Add(Sym("p")));
  ASSERT_TRUE(block.Add(Sym("local")));

  // A local named like a global or a parameter is refused; the symbol stays ours.
  for (const char* name : {"count", "p", "local"}) {
    ScriptSymbol* s = Sym(name);
    EXPECT_FALSE(block.Add(s)) << name;
    ScriptSymbol::Destroy(s);
  }
  // An inner name does not block the outer scope, which cannot see it.
  ScriptSymbol* outer = Sym("local");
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

TEST(SymbolTableTest, CapacityStartsAtTenAndDoubles) {
  SymbolTable table(nullptr, nullptr);
  EXPECT_EQ(table.Capacity(), 0);
  const int32_t expected[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20};
  for (int i = 0; i < 11; ++i) {
    ASSERT_TRUE(table.Add(Sym(("m" + std::to_string(i)).c_str())));
    EXPECT_EQ(table.Capacity(), expected[i]);
  }
  for (int i = 11; i < 21; ++i) ASSERT_TRUE(table.Add(Sym(("m" + std::to_string(i)).c_str())));
  EXPECT_EQ(table.Capacity(), 40);
}

TEST(SymbolTableTest, ManyNamesShareBucketsAndStayFindable) {
  SymbolTable table(nullptr, nullptr);
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(table.Add(Sym(("name_" + std::to_string(i)).c_str())));
  for (int i = 0; i < 2000; ++i) {
    ScriptSymbol* s = table.Find(("name_" + std::to_string(i)).c_str(), false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, table.Item(i));
  }
  EXPECT_EQ(table.Find("name_2000", false), nullptr);
}

TEST(ScriptSymbolTest, NamesAreCutTo79Characters) {
  const std::string longName(120, 'n');
  ScriptSymbol* s = Sym(longName.c_str());
  EXPECT_EQ(std::string(s->name), std::string(79, 'n'));
  SymbolTable table(nullptr, nullptr);
  ASSERT_TRUE(table.Add(s));
  EXPECT_EQ(table.Find(std::string(79, 'n').c_str(), false), s);
  // The long name as written finds it too, and a name that differs only
  // past the 79th character is the same name.
  EXPECT_EQ(table.Find(longName.c_str(), false), s);
  ScriptSymbol* twin = Sym((std::string(79, 'n') + "other").c_str());
  EXPECT_FALSE(table.Add(twin));
  ScriptSymbol::Destroy(twin);

  TypeTable types(nullptr, nullptr);
  ScriptType* t = types.NewType();
  t->SetName(longName.c_str());
  ASSERT_TRUE(types.Add(t, true));
  EXPECT_EQ(types.FindByName(longName.c_str()), t);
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

// A function-pointer parameter carries its own parameters; copies go deep
// and every copy is freed with its symbol (the leak checker watches).
TEST(ScriptSymbolTest, ParameterCopiesAreDeep) {
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Parser");
    {
      SymbolTable callbackParams(&block, nullptr);
      ScriptSymbol* a = ScriptSymbol::Create(&block, "x");
      a->typeId = TYPEID_STRING;
      ASSERT_TRUE(callbackParams.Add(a));

      SymbolTable params(&block, nullptr);
      ScriptSymbol* cb = ScriptSymbol::Create(&block, "cb");
      cb->typeId = 20;
      cb->address = 1;
      ASSERT_TRUE(cb->CopyParameters(callbackParams));
      ASSERT_TRUE(params.Add(cb));
      ScriptSymbol* n = ScriptSymbol::Create(&block, "n");
      n->typeId = TYPEID_INT;
      ASSERT_TRUE(params.Add(n));

      ScriptSymbol* fn = ScriptSymbol::Create(&block, "Run");
      fn->kind = SYMBOL_FUNCTION;
      ASSERT_TRUE(fn->CopyParameters(params));
      EXPECT_EQ(fn->count, 2);
      ASSERT_EQ(fn->memberCount, 2);
      EXPECT_STREQ(fn->members[0].name, "cb");
      EXPECT_EQ(fn->members[0].typeId, 20);
      EXPECT_EQ(fn->members[0].address, 1);
      ASSERT_EQ(fn->members[0].memberCount, 1);
      EXPECT_STREQ(fn->members[0].members[0].name, "x");
      EXPECT_EQ(fn->members[0].members[0].typeId, TYPEID_STRING);
      EXPECT_NE(&fn->members[0].members[0], a);

      ScriptSymbol* copy = ScriptSymbol::Create(&block, "NoName");
      fn->referenced = true;
      ASSERT_TRUE(copy->CopyFrom(*fn));
      EXPECT_STREQ(copy->name, "Run");
      EXPECT_EQ(copy->kind, SYMBOL_FUNCTION);
      EXPECT_EQ(copy->count, 2);
      EXPECT_FALSE(copy->referenced);
      ASSERT_EQ(copy->memberCount, 2);
      EXPECT_NE(copy->members, fn->members);
      EXPECT_STREQ(copy->members[0].members[0].name, "x");

      // Copying again replaces the old copies; an empty table clears them.
      ASSERT_TRUE(copy->CopyFrom(*fn));
      SymbolTable none(&block, nullptr);
      ASSERT_TRUE(copy->CopyParameters(none));
      EXPECT_EQ(copy->count, 0);
      EXPECT_EQ(copy->members, nullptr);

      ScriptSymbol::Destroy(copy);
      ScriptSymbol::Destroy(fn);
    }
    EXPECT_EQ(block.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
}

// Builds a structure of the given member types (each with an array length).
ScriptType* Struct(TypeTable& types, const char* name, std::initializer_list<std::pair<int32_t, int32_t>> members) {
  SymbolTable* table = SymbolTable::Create(types.Block(), nullptr);
  int i = 0;
  for (auto [typeId, length] : members) {
    ScriptSymbol* s = ScriptSymbol::Create(types.Block(), ("m" + std::to_string(i++)).c_str());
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
  TypeTable types(nullptr, nullptr);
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
  SymbolTable* members = SymbolTable::Create(nullptr, nullptr);
  ASSERT_TRUE(members->Add(Sym("a")));
  ASSERT_TRUE(members->Add(Sym("b")));
  cls->SetMembers(members);
  ASSERT_TRUE(types.Add(cls, true));
  EXPECT_EQ(cls->Size(types), 1);
  EXPECT_EQ(cls->MemberCount(), 10);
  EXPECT_EQ(cls->FindMember("b"), members->Item(1));
  EXPECT_EQ(cls->Member(0), members->Item(0));
  EXPECT_EQ(cls->Member(2), nullptr);

  // Attaching a new member table replaces (and frees) the old one.
  SymbolTable* replaced = SymbolTable::Create(nullptr, nullptr);
  ASSERT_TRUE(replaced->Add(Sym("c")));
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
  TypeTable types(nullptr, nullptr);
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
  TypeTable types(nullptr, nullptr);
  ScriptType* t = types.NewType();
  t->SetKind(TYPE_FUNCTION);
  t->SetBase(TYPEID_VOID);
  ASSERT_TRUE(t->AddParam(TYPEID_INT));
  ASSERT_TRUE(t->AddParam(TYPEID_STRING));
  t->SetVariadic(true);
  EXPECT_EQ(t->Members()->Count(), 2);
  EXPECT_STREQ(t->Member(1)->name, "arg1");
  EXPECT_NE(t->FindMember("arg0"), nullptr);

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

// Every table, type and symbol goes back to the block it came from.
TEST(TypeTableTest, EverythingReturnsToTheBlock) {
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Parser");
    TypeTable* types = TypeTable::Create(&block, nullptr);
    ASSERT_NE(types, nullptr);
    ASSERT_TRUE(types->Ok());
    SymbolTable* global = SymbolTable::Create(&block, nullptr);
    for (int i = 0; i < 30; ++i) {
      ScriptType* t = types->NewType();
      t->SetName(("T" + std::to_string(i)).c_str());
      t->SetKind(TYPE_FUNCTION);
      ASSERT_TRUE(t->AddParam(TYPEID_INT));
      ASSERT_TRUE(types->Add(t, true));
      ScriptSymbol* s = ScriptSymbol::Create(&block, t->Name());
      s->typeId = t->Id();
      ASSERT_TRUE(s->CopyParameters(*t->Members()));
      ASSERT_TRUE(global->Add(s));
    }
    SymbolTable::Destroy(global);
    TypeTable::Destroy(types);
    EXPECT_EQ(block.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
}

}  // namespace
