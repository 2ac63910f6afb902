// The fused forms that reach array elements and record fields change how
// fast a program runs, never what it does: each runs next to the same code
// with fusion off, over arrays that live, died or never were, indices in
// and out of range and of every kind, and values of every kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/FusionFixture.h"

namespace {

using namespace fusion_test;
using FusedElementTest = FusionTest;

}  // namespace

TEST_F(FusedElementTest, ElementAndFieldAccessMatchThePlainInstructions) {
  ScriptAssembler a(block_, 8192);
  // w = new [4], every element set to y through the fused store forms.
  auto newArray = [&] {
    a.Int(4);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
  };
  auto finish = [&] {
    Var(a, OpStore, kZ);
    FreeWReturnZ(a);
  };
  std::vector<std::string> names;
  for (int32_t k : {0, 3, 4, -1}) {
    // w[k] = y; return w[k] with w a local (IndexAddrK, IndexLoadK).
    names.push_back("LocalK_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newArray();
    StoreElement(a, kW, k, kY);
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    finish();
    // The same with the array on the stack (TopIndexAddrK, TopIndexLoadK).
    names.push_back("TopK_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newArray();
    Var(a, OpPushVar, kW);
    a.Int(k);
    a.Op(OpAddIndex);
    Var(a, OpPushVar, kY);
    a.Op(OpStoreThrough);
    Var(a, OpPushVar, kW);
    a.Int(k);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    finish();
  }
  // w[x] = y; return w[x] with the array on the stack (TopIndexAddr,
  // TopIndexLoad), and w[x + 1] at an index computed on the stack
  // (AddIndexLoad).
  a.Function("TopL", kArgs, 0);
  newArray();
  Var(a, OpPushVar, kW);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  Var(a, OpPushVar, kW);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  finish();
  a.Function("Computed", kArgs, 0);
  newArray();
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  finish();
  // w[x - 1] read after w[x] = y (SubInt_ALKE; Computed reads w[x + 1]
  // through AddInt_ALKE).
  a.Function("ComputedBelow", kArgs, 0);
  newArray();
  StoreElement(a, kW, 0, kY);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpSubInt);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  finish();
  // An array read, deleted and read again: the second read faults even
  // though the array was the one met last.
  a.Function("DeadAfterUse", kArgs, 0);
  newArray();
  a.Ref(OpPushArray, kW, REF_FRAME);
  a.Int(1);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpPop);
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  // x[0] and x[y] where x is anything: the forms hand whatever is no
  // array of this machine back to the plain instructions.
  a.Function("AnyK", kArgs, 0);
  Var(a, OpPushVar, kX);
  a.Int(0);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  a.Function("AnyL", kArgs, 0);
  Var(a, OpPushVar, kX);
  Var(a, OpPushVar, kY);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  a.Function("AnyComputed", kArgs, 0);
  Var(a, OpPushVar, kX);
  Barrier(a);
  Var(a, OpPushVar, kY);
  Barrier(a);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  // Indexing from an element's address (a structure inside an array,
  // passed to a function) counts from that element: z = &w[1] with
  // w[1] = y and w[3] = x, then z[x] = 7, and z[2] read
  // through IndexLoadK or TopIndexLoadK, or z[x] or z[x + 1] read through
  // TopIndexLoad or AddIndexLoad, each adding w[2].
  auto fromElement = [&](const char* name, const std::function<void()>& read) {
    a.Function(name, kArgs, 0);
    newArray();
    StoreElement(a, kW, 1, kY);
    StoreElement(a, kW, 3, kX);
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(1);
    a.Op(OpAddIndex);
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kZ);
    Var(a, OpPushVar, kX);
    a.Op(OpAddIndex);
    a.Int(7);
    a.Op(OpStoreThrough);
    read();
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(2);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(OpAddInt);
    finish();
  };
  fromElement("ElementLocalK", [&] {
    a.Ref(OpPushArray, kZ, REF_FRAME);
    a.Int(2);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  });
  fromElement("ElementTopK", [&] {
    Var(a, OpPushVar, kZ);
    a.Int(2);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  });
  fromElement("ElementTopL", [&] {
    Var(a, OpPushVar, kZ);
    Var(a, OpPushVar, kX);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  });
  fromElement("ElementComputed", [&] {
    Var(a, OpPushVar, kZ);
    Var(a, OpPushVar, kX);
    a.Int(1);
    a.Op(OpAddInt);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  });
  Load(a);

  for (ScriptExecKind kind : {EK_IndexAddrK, EK_IndexLoadK, EK_TopIndexAddr, EK_TopIndexLoad,
                              EK_TopIndexAddrK, EK_TopIndexLoadK, EK_AddIndexLoad, EK_AddInt_ALKE,
                              EK_SubInt_ALKE})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> values = ElementValues();
  std::vector<ScriptValue> indices = ElementIndices();
  for (const std::string& name : names) Compare(name, {IntValue(0)}, values, IntValue(0));
  Compare("TopL", indices, values, IntValue(0));
  Compare("DeadAfterUse", {IntValue(0), IntValue(1)}, {IntValue(0)}, IntValue(0));
  ScriptValue args[kArgs] = {IntValue(1), IntValue(0), IntValue(0), IntValue(0)};
  EXPECT_NE(Run(*fused_, "DeadAfterUse", args).error.find("no longer exists"), std::string::npos);
  Compare("Computed", indices, values, IntValue(0));
  Compare("ComputedBelow", indices, values, IntValue(0));
  Compare("AnyK", values, {IntValue(0)}, IntValue(0));
  Compare("AnyL", values, indices, IntValue(0));
  Compare("AnyComputed", values, indices, IntValue(0));
  // (A text's index would be its address, which differs between the two
  // machines' copies of it.)
  std::vector<ScriptValue> offsets = Operands();
  for (int32_t k : {1, 2, 3, -2}) offsets.push_back(IntValue(k));
  for (const char* name : {"ElementLocalK", "ElementTopK", "ElementTopL", "ElementComputed"})
    Compare(name, offsets, values, IntValue(0));
  args[0] = IntValue(1);
  args[1] = IntValue(5);
  EXPECT_EQ(Run(*fused_, "ElementTopK", args).word, 8u);  // z[2] = w[3] = x = 1, w[2] = 7
}

TEST_F(FusedElementTest, ElementsOfAnArrayHeldInAFieldMatchThePlainInstructions) {
  ScriptAssembler a(block_, 8192);
  // &w[k]
  auto wElement = [&](int32_t k) {
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
  };
  // w.k[i]: element i of the array in field k of the record w (FieldIndexAddr,
  // FieldIndexLoad).
  auto fieldElement = [&](int32_t k, int32_t i) {
    wElement(k);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, i);
    a.Op(OpAddIndex);
  };
  // w = new [2]; w[1] = new [4] (or, with any, w[1] = x).
  auto newRecord = [&](bool any) {
    a.Int(2);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    wElement(1);
    if (any) {
      Var(a, OpPushVar, kX);
    } else {
      a.Int(4);
      a.Op(OpNewArrayTop);
    }
    a.Op(OpStoreThrough);
  };
  // delete w[1]; (the array it holds)
  auto deleteField = [&] {
    wElement(1);
    a.Op(OpLoadThrough);
    a.Op(OpFreeArray);
  };
  auto finish = [&] { FreeWReturnZ(a); };
  // *address = y, z = *address, z = (*address == "held") for the address on
  // top of the stack.
  auto storeY = [&] {
    Var(a, OpPushVar, kY);
    a.Op(OpStoreThrough);
  };
  auto loadZ = [&] {
    a.Op(OpLoadThrough);
    Var(a, OpStore, kZ);
  };
  auto comparedToHeld = [&] {
    a.Op(OpLoadThrough);
    a.Text("held");
    a.Op(OpEqString);
    Var(a, OpStore, kZ);
    deleteField();
    finish();
  };
  std::vector<std::string> names;
  for (int32_t k : {1, 0, 2, -1}) {
    // w.k[x] = y; z = w.k[x] (FieldIndexStore, FieldIndexLoadZ)
    names.push_back("Field_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newRecord(false);
    fieldElement(k, kX);
    storeY();
    fieldElement(k, kX);
    loadZ();
    deleteField();
    finish();
    // w.k[x] = 9; w.k[0] = y; z = w.k[x] (FieldIndexAddr)
    names.push_back("FieldConst_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newRecord(false);
    fieldElement(k, kX);
    a.Int(9);
    a.Op(OpStoreThrough);
    wElement(k);
    a.Op(OpLoadThrough);
    a.Int(0);
    a.Op(OpAddIndex);
    storeY();
    fieldElement(k, kX);
    loadZ();
    deleteField();
    finish();
  }
  // &w.k[x O c]: the element at a sum (AddInt_FALKE, SubInt_FALKE when
  // read).
  auto sumElement = [&](int32_t k, int32_t op, int32_t c) {
    wElement(k);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kX);
    a.Int(c);
    a.Op(op);
    a.Op(OpAddIndex);
  };
  std::vector<std::string> sums;
  for (int32_t k : {1, 0, 2, -1})
    for (int32_t op : {OpAddInt, OpSubInt})
      for (int32_t c : {1, -1}) {
        // w.k[x O c] = y; z = w.k[x O c]
        sums.push_back("FieldSum_" + std::to_string(k) + "_" + std::to_string(op) + "_" + std::to_string(c));
        a.Function(sums.back().c_str(), kArgs, 0);
        newRecord(false);
        sumElement(k, op, c);
        storeY();
        sumElement(k, op, c);
        loadZ();
        deleteField();
        finish();
      }
  // z = w.1[y + 1] where w[1] holds x, whatever x is; and the array in the
  // field deleted before it is read.
  a.Function("AnyFieldSum", kArgs, 0);
  newRecord(true);
  wElement(1);
  a.Op(OpLoadThrough);
  Var(a, OpPushVar, kY);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  loadZ();
  finish();
  a.Function("DeadFieldSum", kArgs, 0);
  newRecord(false);
  deleteField();
  sumElement(1, OpSubInt, 1);
  loadZ();
  finish();
  // w[0] = w.1[x], w.1[0] being y; z = w[0] (FieldIndexLoadS)
  a.Function("FieldCopy", kArgs, 0);
  newRecord(false);
  wElement(1);
  a.Op(OpLoadThrough);
  a.Int(0);
  a.Op(OpAddIndex);
  storeY();
  wElement(0);
  fieldElement(1, kX);
  a.Op(OpLoadThrough);
  a.Op(OpStoreThrough);
  wElement(0);
  loadZ();
  deleteField();
  finish();
  // The array in the field deleted before it is written.
  a.Function("DeadFieldStore", kArgs, 0);
  newRecord(false);
  deleteField();
  fieldElement(1, kX);
  storeY();
  a.Int(0);
  Var(a, OpStore, kZ);
  finish();
  // z = w.1[y] where w[1] holds x, whatever x is.
  a.Function("AnyField", kArgs, 0);
  newRecord(true);
  fieldElement(1, kY);
  loadZ();
  finish();
  // The array in the field deleted before it is read.
  a.Function("DeadField", kArgs, 0);
  newRecord(false);
  deleteField();
  fieldElement(1, kX);
  loadZ();
  finish();
  // w.1[0] = y; z = (w.1[x] == "held"): the element's text compared (the
  // result keeps what the plain load leaves in its slot).
  a.Function("FieldCompared", kArgs, 0);
  newRecord(false);
  wElement(1);
  a.Op(OpLoadThrough);
  a.Int(0);
  a.Op(OpAddIndex);
  storeY();
  fieldElement(1, kX);
  comparedToHeld();
  // w[0] = y; z = (w[x] == "held"), through IndexLoad.
  a.Function("ElementCompared", kArgs, 0);
  newRecord(false);
  wElement(0);
  storeY();
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  comparedToHeld();
  Load(a);

  for (ScriptExecKind kind : {EK_FieldIndexAddr, EK_FieldIndexLoad, EK_FieldIndexStore, EK_FieldIndexLoadZ,
                              EK_FieldIndexLoadS, EK_IndexLoad, EK_AddInt_FALKE, EK_SubInt_FALKE})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> values = ElementValues();
  std::vector<ScriptValue> indices = ElementIndices();
  for (const std::string& name : names) Compare(name, indices, values, IntValue(0));
  for (const std::string& name : sums) Compare(name, indices, values, IntValue(0));
  Compare("AnyFieldSum", values, indices, IntValue(0));
  Compare("DeadFieldSum", indices, {IntValue(0)}, IntValue(0));
  ScriptValue args[kArgs] = {IntValue(1), IntValue(0), IntValue(0), IntValue(0)};
  EXPECT_NE(Run(*fused_, "DeadFieldSum", args).error.find("no longer exists"), std::string::npos);
  Compare("AnyField", values, indices, IntValue(0));
  Compare("DeadField", indices, {IntValue(0)}, IntValue(0));
  Compare("DeadFieldStore", indices, values, IntValue(0));
  Compare("FieldCopy", indices, values, IntValue(0));
  EXPECT_NE(Run(*fused_, "DeadField", args).error.find("no longer exists"), std::string::npos);
  EXPECT_NE(Run(*fused_, "DeadFieldStore", args).error.find("no longer exists"), std::string::npos);
  // (No text index here: the fault names its address, which differs where
  // the lent text made one copy less.)
  indices.pop_back();
  Compare("FieldCompared", indices, values, IntValue(0));
  Compare("ElementCompared", indices, values, IntValue(0));
}

// w.1[w.2[y]]: element y of the array in the record's field 2 as the index
// into the array in its field 1 (FieldNestedLoad, FieldNestedAddr), with
// the key x, the index y and the fields of every kind, in and out of range,
// the arrays and the record deleted before, and a record too short for the
// second field: each matches the same code run plain, faults included.
TEST_F(FusedElementTest, ElementsAtAnIndexHeldInAnotherFieldMatchThePlainInstructions) {
  ScriptAssembler a(block_, 8192);
  auto wElement = [&](int32_t k) {
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
  };
  auto fieldElement = [&](int32_t k, int32_t i) {
    wElement(k);
    a.Op(OpLoadThrough);
    a.Int(i);
    a.Op(OpAddIndex);
  };
  // &w.1[w.2[y]], as the compiler writes it.
  auto nested = [&] {
    wElement(1);
    a.Op(OpLoadThrough);
    wElement(2);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kY);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(OpAddIndex);
  };
  // w = new [fields]; w[1] = new [4] (or x); w[2] = new [2] (or x); w.2[0]
  // = x; w.2[1] = 3; w.1[3] = x.
  enum class Field { kArray, kAny, kDead };
  auto newRecord = [&](int32_t fields, Field target, Field keys) {
    a.Int(fields);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    for (int32_t k : {1, 2}) {
      if (k >= fields) break;
      const Field f = k == 1 ? target : keys;
      wElement(k);
      if (f == Field::kAny) {
        Var(a, OpPushVar, kX);
      } else {
        a.Int(k == 1 ? 4 : 2);
        a.Op(OpNewArrayTop);
      }
      a.Op(OpStoreThrough);
      if (f == Field::kAny) continue;
      if (k == 2) {
        fieldElement(2, 0);
        Var(a, OpPushVar, kX);
        a.Op(OpStoreThrough);
        fieldElement(2, 1);
        a.Int(3);
        a.Op(OpStoreThrough);
      } else {
        fieldElement(1, 3);
        Var(a, OpPushVar, kX);
        a.Op(OpStoreThrough);
      }
    }
    // delete w[k] through a copy, once both are made: the field keeps the
    // address, which no later array takes.
    for (int32_t k : {1, 2}) {
      if (k >= fields || (k == 1 ? target : keys) != Field::kDead) continue;
      wElement(k);
      a.Op(OpLoadThrough);
      a.Op(OpFreeArray);
    }
  };
  auto finish = [&](int32_t fields, Field target, Field keys, bool recordDead) {
    if (!recordDead) {
      for (int32_t k : {1, 2}) {
        if (k >= fields || (k == 1 ? target : keys) != Field::kArray) continue;
        wElement(k);
        a.Op(OpLoadThrough);
        a.Op(OpFreeArray);
      }
      FreeWReturnZ(a);
    } else {
      Var(a, OpPushVar, kZ);
      Return(a);
    }
  };
  struct Shape {
    const char* name;
    int32_t fields;
    Field target, keys;
    bool recordDead;
  };
  const Shape shapes[] = {
      {"Nested", 3, Field::kArray, Field::kArray, false},
      {"NestedAnyTarget", 3, Field::kAny, Field::kArray, false},
      {"NestedAnyKeys", 3, Field::kArray, Field::kAny, false},
      {"NestedDeadTarget", 3, Field::kDead, Field::kArray, false},
      {"NestedDeadKeys", 3, Field::kArray, Field::kDead, false},
      {"NestedShortRecord", 2, Field::kArray, Field::kArray, false},
      {"NestedDeadRecord", 3, Field::kArray, Field::kArray, true},
  };
  std::vector<std::string> names;
  for (const Shape& shape : shapes) {
    // z = w.1[w.2[y]]
    names.push_back(std::string(shape.name) + "Load");
    a.Function(names.back().c_str(), kArgs, 0);
    newRecord(shape.fields, shape.target, shape.keys);
    if (shape.recordDead) {
      Var(a, OpPushVar, kW);
      a.Op(OpFreeArray);
    }
    nested();
    a.Op(OpLoadThrough);
    Var(a, OpStore, kZ);
    finish(shape.fields, shape.target, shape.keys, shape.recordDead);
    // w.1[w.2[y]] = 9; z = w.1[3]
    names.push_back(std::string(shape.name) + "Store");
    a.Function(names.back().c_str(), kArgs, 0);
    newRecord(shape.fields, shape.target, shape.keys);
    if (shape.recordDead) {
      Var(a, OpPushVar, kW);
      a.Op(OpFreeArray);
    }
    nested();
    a.Int(9);
    a.Op(OpStoreThrough);
    if (!shape.recordDead && shape.target == Field::kArray) {
      fieldElement(1, 3);
      a.Op(OpLoadThrough);
      Var(a, OpStore, kZ);
    }
    finish(shape.fields, shape.target, shape.keys, shape.recordDead);
  }
  Load(a);

  EXPECT_TRUE(Made(EK_FieldNestedLoad));
  EXPECT_TRUE(Made(EK_FieldNestedAddr));
  std::vector<ScriptValue> indices = ElementIndices();
  // (No text among the values read back: the fault names its address.)
  indices.pop_back();
  for (const std::string& name : names) Compare(name, indices, indices, IntValue(0));
  ScriptValue args[kArgs] = {IntValue(1), IntValue(0), IntValue(0), IntValue(0)};
  EXPECT_NE(Run(*fused_, "NestedDeadKeysLoad", args).error.find("no longer exists"), std::string::npos);
  EXPECT_NE(Run(*fused_, "NestedDeadTargetStore", args).error.find("no longer exists"), std::string::npos);
  args[0] = IntValue(4);
  EXPECT_NE(Run(*fused_, "NestedLoad", args).error.find("array index 4 out of range (4 elements)"),
            std::string::npos);
}

// w.1[y].1: field 1 of the record in element y of the array in the
// record's field 1 (FieldElementFieldLoad, FieldElementFieldAddr). The
// array holds a record of two fields whose field 1 is x, then x itself, a
// record of one field and a record of two fields deleted before; y of every kind, in and
// out of range; the array deleted, the record too short for field 1, and
// the record deleted: each matches the same code run plain, faults
// included.
TEST_F(FusedElementTest, MembersOfRecordsInAFieldMatchThePlainInstructions) {
  ScriptAssembler a(block_, 8192);
  auto element = [&](int32_t array, int32_t k) {
    a.Ref(OpPushArray, array, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
  };
  // z = new [n], kept in the local z until the record is made.
  auto newInto = [&](int32_t n, int32_t local) {
    a.Int(n);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, local);
  };
  // &w.1[y].1, as the compiler writes it.
  auto path = [&] {
    element(kW, 1);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kY);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Int(1);
    a.Op(OpAddIndex);
  };
  enum class Dead { kNone, kItems, kRecord };
  auto make = [&](int32_t fields, Dead dead) {
    // z = new [4]: the array; w = new [fields]; w[1] = z when it fits.
    newInto(4, kZ);
    newInto(fields, kW);
    if (fields > 1) {
      element(kW, 1);
      Var(a, OpPushVar, kZ);
      a.Op(OpStoreThrough);
    }
    // z[0] = new [2] with [1] = x; z[1] = x; z[2] = new [1]; z[3] = new [2]
    element(kZ, 0);
    a.Int(2);
    a.Op(OpNewArrayTop);
    a.Op(OpStoreThrough);
    element(kZ, 0);
    a.Op(OpLoadThrough);
    a.Int(1);
    a.Op(OpAddIndex);
    Var(a, OpPushVar, kX);
    a.Op(OpStoreThrough);
    element(kZ, 1);
    Var(a, OpPushVar, kX);
    a.Op(OpStoreThrough);
    for (int32_t k : {2, 3}) {
      element(kZ, k);
      a.Int(k == 2 ? 1 : 2);
      a.Op(OpNewArrayTop);
      a.Op(OpStoreThrough);
    }
    // delete z[3] through a copy: the element keeps its address.
    element(kZ, 3);
    a.Op(OpLoadThrough);
    a.Op(OpFreeArray);
    if (dead == Dead::kItems) {
      for (int32_t k : {0, 2}) {
        element(kZ, k);
        a.Op(OpLoadThrough);
        a.Op(OpFreeArray);
      }
      Var(a, OpPushVar, kZ);
      a.Op(OpFreeArray);
    }
    if (dead == Dead::kRecord) {
      Var(a, OpPushVar, kW);
      a.Op(OpFreeArray);
    }
  };
  // delete w.1[0]; delete w.1[2]; delete w.1; delete w; return z (what is
  // still live).
  auto finish = [&](int32_t fields, Dead dead) {
    if (dead == Dead::kNone && fields > 1) {
      for (int32_t k : {0, 2}) {
        element(kW, 1);
        a.Op(OpLoadThrough);
        a.Int(k);
        a.Op(OpAddIndex);
        a.Op(OpLoadThrough);
        a.Op(OpFreeArray);
      }
      element(kW, 1);
      a.Op(OpLoadThrough);
      a.Op(OpFreeArray);
    }
    if (dead != Dead::kRecord) {
      FreeWReturnZ(a);
    } else {
      Var(a, OpPushVar, kZ);
      Return(a);
    }
  };
  struct Shape {
    const char* name;
    int32_t fields;
    Dead dead;
  };
  const Shape shapes[] = {{"Members", 2, Dead::kNone},
                          {"MembersShortRecord", 1, Dead::kNone},
                          {"MembersDeadArray", 2, Dead::kItems},
                          {"MembersDeadRecord", 2, Dead::kRecord}};
  std::vector<std::string> names;
  for (const Shape& shape : shapes) {
    // z = w.1[y].1
    names.push_back(std::string(shape.name) + "Load");
    a.Function(names.back().c_str(), kArgs, 0);
    make(shape.fields, shape.dead);
    path();
    a.Op(OpLoadThrough);
    Var(a, OpStore, kZ);
    finish(shape.fields, shape.dead);
    // w.1[y].1 = 9; z = 0
    names.push_back(std::string(shape.name) + "Store");
    a.Function(names.back().c_str(), kArgs, 0);
    make(shape.fields, shape.dead);
    path();
    a.Int(9);
    a.Op(OpStoreThrough);
    a.Int(0);
    Var(a, OpStore, kZ);
    finish(shape.fields, shape.dead);
  }
  Load(a);

  EXPECT_TRUE(Made(EK_FieldElementFieldLoad));
  EXPECT_TRUE(Made(EK_FieldElementFieldAddr));
  std::vector<ScriptValue> indices = ElementIndices();
  indices.pop_back();
  for (const std::string& name : names) Compare(name, ElementValues(), indices, IntValue(0));
  ScriptValue args[kArgs] = {IntValue(1), IntValue(4), IntValue(0), IntValue(0)};
  EXPECT_NE(Run(*fused_, "MembersLoad", args).error.find("array index 4 out of range (4 elements)"),
            std::string::npos);
  args[1] = IntValue(2);
  EXPECT_NE(Run(*fused_, "MembersLoad", args).error.find("array index 1 out of range (1 elements)"),
            std::string::npos);
  args[1] = IntValue(3);
  EXPECT_NE(Run(*fused_, "MembersLoad", args).error.find("no longer exists"), std::string::npos);
  args[1] = IntValue(0);
  EXPECT_NE(Run(*fused_, "MembersDeadArrayStore", args).error.find("no longer exists"), std::string::npos);
}

// x O w[z] with w = new [4], w[0], w[1] and w[3] = y (w[2] left empty),
// for each operation of the table's
// element-operand rows (AddInt_TE and the float ones): x and y of every
// kind, z in and out of range and of every kind; and the same read from an
// array deleted before.
TEST_F(FusedElementTest, ElementsReadIntoAnOperationMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  const std::pair<int32_t, ScriptExecKind> ops[] = {{OpAddInt, EK_AddInt_TE},
                                                    {OpAddFloat, EK_AddFloat_TE},
                                                    {OpSubFloat, EK_SubFloat_TE},
                                                    {OpMulFloat, EK_MulFloat_TE}};
  std::vector<std::pair<std::string, uint32_t>> names;
  for (bool dead : {false, true}) {
    for (const auto& [op, kind] : ops) {
      names.push_back({std::string(dead ? "Dead" : "Live") + std::to_string(op), 0});
      a.Function(names.back().first.c_str(), kArgs, 0);
      a.Int(4);
      a.Op(OpNewArrayTop);
      Var(a, OpStore, kW);
      for (int32_t k : {0, 1, 3}) StoreElement(a, kW, k, kY);
      if (dead) {
        Var(a, OpPushVar, kW);
        a.Op(OpFreeArray);
      }
      Var(a, OpPushVar, kX);
      Barrier(a);
      names.back().second = a.Here();
      a.Ref(OpPushArray, kW, REF_FRAME);
      Var(a, OpPushVar, kZ);
      a.Op(OpAddIndex);
      a.Op(OpLoadThrough);
      a.Op(op);
      Var(a, OpStore, kZ);
      if (!dead) {
        Var(a, OpPushVar, kW);
        a.Op(OpFreeArray);
      }
      Var(a, OpPushVar, kZ);
      Return(a);
    }
  }
  Load(a);

  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(KindAt(names[k].second), ops[k].second) << names[k].first;
  std::vector<ScriptValue> values = ElementValues();
  std::vector<ScriptValue> indices = ElementIndices();
  indices.push_back(IntValue(1));
  for (const auto& [name, pc] : names)
    for (const ScriptValue& z : indices) Compare(name, values, values, z);
}

// g[x], g[x + 1] and g[x - 1] with g a global (GlobalIndexLoad, AddInt_GLKE,
// SubInt_GLKE): g = new [4] with g[1] = g[2] = y, or g deleted after that,
// or g holding y itself; x in and out of range and of every kind.
TEST_F(FusedElementTest, ElementsOfAnArrayInAGlobalMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  const int32_t g = a.GlobalInt(0);
  struct Read {
    const char* name;
    int32_t op;  // 0: g[x], else g[x op 1]
    ScriptExecKind kind;
  };
  const Read reads[] = {{"At", 0, EK_GlobalIndexLoad}, {"Above", OpAddInt, EK_AddInt_GLKE},
                        {"Below", OpSubInt, EK_SubInt_GLKE}};
  std::vector<std::pair<std::string, uint32_t>> names;
  for (const char* array : {"Live", "Dead", "None"}) {
    for (const Read& r : reads) {
      names.push_back({std::string(array) + r.name, 0});
      a.Function(names.back().first.c_str(), kArgs, 0);
      if (std::string(array) == "None") {
        Var(a, OpPushVar, kY);
        a.Ref(OpStore, g, REF_GLOBAL);
      } else {
        a.Int(4);
        a.Op(OpNewArrayTop);
        Var(a, OpStore, kW);
        StoreElement(a, kW, 1, kY);
        StoreElement(a, kW, 2, kY);
        Var(a, OpPushVar, kW);
        a.Ref(OpStore, g, REF_GLOBAL);
        if (std::string(array) == "Dead") {
          Var(a, OpPushVar, kW);
          a.Op(OpFreeArray);
        }
      }
      names.back().second = a.Here();
      a.Ref(OpPushArray, g, REF_GLOBAL);
      Var(a, OpPushVar, kX);
      if (r.op != 0) {
        a.Int(1);
        a.Op(r.op);
      }
      a.Op(OpAddIndex);
      a.Op(OpLoadThrough);
      Var(a, OpStore, kZ);
      if (std::string(array) == "Live") {
        Var(a, OpPushVar, kW);
        a.Op(OpFreeArray);
      }
      Var(a, OpPushVar, kZ);
      Return(a);
    }
  }
  Load(a);

  for (size_t k = 0; k < names.size(); ++k)
    EXPECT_EQ(KindAt(names[k].second), reads[k % 3].kind) << names[k].first;
  std::vector<ScriptValue> indices = ElementIndices();
  indices.push_back(IntValue(1));
  for (const auto& [name, pc] : names) Compare(name, indices, ElementValues(), IntValue(0));
}

TEST_F(FusedElementTest, ElementsAtASumMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  // w[x + y] = 7; z = w[x + y], the sum of a value on the stack and a local
  // (SumIndexAddr, SumIndexLoad) or of two values on the stack
  // (AddSumIndexAddr, AddSumIndexLoad); w a new array of 4, or x itself.
  auto sum = [&](bool local) {
    Var(a, OpPushVar, kX);
    Barrier(a);
    Var(a, OpPushVar, kY);
    if (!local) Barrier(a);
    a.Op(OpAddInt);
    a.Op(OpAddIndex);
  };
  for (bool local : {true, false}) {
    for (bool array : {true, false}) {
      const std::string name = std::string(local ? "Local" : "Stack") + (array ? "Array" : "Any");
      a.Function(name.c_str(), kArgs, 0);
      if (array) {
        a.Int(4);
        a.Op(OpNewArrayTop);
      } else {
        Var(a, OpPushVar, kX);
      }
      Var(a, OpStore, kW);
      a.Ref(OpPushArray, kW, REF_FRAME);
      sum(local);
      a.Int(7);
      a.Op(OpStoreThrough);
      a.Ref(OpPushArray, kW, REF_FRAME);
      sum(local);
      a.Op(OpLoadThrough);
      Var(a, OpStore, kZ);
      if (array) {
        Var(a, OpPushVar, kW);
        a.Op(OpFreeArray);
      }
      Var(a, OpPushVar, kZ);
      Return(a);
    }
  }
  Load(a);

  for (ScriptExecKind kind : {EK_SumIndexAddr, EK_SumIndexLoad, EK_AddSumIndexAddr, EK_AddSumIndexLoad})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> indices = Operands();
  indices.push_back(IntValue(3));
  indices.push_back(IntValue(1));
  indices.push_back(TextValue("1"));
  for (const char* name : {"LocalArray", "StackArray", "LocalAny", "StackAny"})
    Compare(name, indices, indices, IntValue(0));
}

TEST_F(FusedElementTest, ElementsOfARowMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  // w = new [12], w[4] = x (or, with any, w = x).
  auto rowArray = [&](bool array) {
    if (array) {
      a.Int(12);
      a.Op(OpNewArrayTop);
    } else {
      Var(a, OpPushVar, kX);
    }
    Var(a, OpStore, kW);
    if (array) StoreElement(a, kW, 4, kX);
  };
  // push w[x * width + y], width pushed by width().
  auto rowRead = [&](const std::function<void()>& width) {
    a.Ref(OpPushArray, kW, REF_FRAME);
    Var(a, OpPushVar, kX);
    width();
    a.Op(OpMulInt);
    Var(a, OpPushVar, kY);
    a.Op(OpAddInt);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  };
  // return w[x * 3 + y] (RowIndexLoadK) or w[x * z + y] (RowIndexLoad).
  for (bool array : {true, false}) {
    for (bool local : {false, true}) {
      const std::string name = std::string(local ? "Width" : "Three") + (array ? "Array" : "Any");
      a.Function(name.c_str(), kArgs, 0);
      rowArray(array);
      rowRead([&] {
        if (local) Var(a, OpPushVar, kZ); else a.Int(3);
      });
      if (array) {
        Var(a, OpStore, kZ);
        FreeWReturnZ(a);
      } else {
        Return(a);
      }
    }
  }

  // The same row as wide as field k of a record v that holds z (v = new
  // [2], v[1] = z): w[x * v.k + y] (TopRowIndexLoadF), with v's field past
  // its end (k = 2) or v deleted before the read.
  constexpr int32_t kV = kArgs;
  std::vector<std::string> fieldWidths;
  for (bool array : {true, false})
    for (int32_t k : {1, 2})
      for (bool dead : {false, true}) {
        fieldWidths.push_back(std::string("FieldWidth") + (array ? "Array" : "Any") + std::to_string(k) +
                              (dead ? "Dead" : ""));
        a.Function(fieldWidths.back().c_str(), kArgs, 1);
        a.Int(2);
        a.Op(OpNewArrayTop);
        Var(a, OpStore, kV);
        StoreElement(a, kV, 1, kZ);
        rowArray(array);
        if (dead) {
          Var(a, OpPushVar, kV);
          a.Op(OpFreeArray);
        }
        rowRead([&] {
          a.Ref(OpPushArray, kV, REF_FRAME);
          a.Int(k);
          a.Op(OpAddIndex);
          a.Op(OpLoadThrough);
        });
        Var(a, OpStore, kZ);
        if (!dead) {
          Var(a, OpPushVar, kV);
          a.Op(OpFreeArray);
        }
        if (array) {
          Var(a, OpPushVar, kW);
          a.Op(OpFreeArray);
        }
        Var(a, OpPushVar, kZ);
        a.Op(OpReturnValue, kArgs + 1);
      }
  Load(a);

  for (ScriptExecKind kind : {EK_RowIndexLoadK, EK_RowIndexLoad, EK_TopRowIndexLoadF})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> indices = Operands();
  for (int32_t k : {1, 3, 4, 12}) indices.push_back(IntValue(k));
  for (const char* name : {"ThreeArray", "ThreeAny"}) Compare(name, indices, indices, IntValue(0));
  for (const ScriptValue& z :
       {IntValue(3), IntValue(-2), FloatValue(1.5f), ScriptValue(), TextValue("3"), Handle(3)}) {
    for (const char* name : {"WidthArray", "WidthAny"}) Compare(name, indices, indices, z);
    for (const std::string& name : fieldWidths) Compare(name, indices, indices, z);
  }
}

TEST_F(FusedElementTest, ArrayAccessAndTextAppendMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  // w = new [4]; &w[x]; z = w[x], then delete w and return z.
  auto newW = [&] {
    a.Int(4);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
  };
  auto wAtX = [&] {
    a.Ref(OpPushArray, kW, REF_FRAME);
    Var(a, OpPushVar, kX);
    a.Op(OpAddIndex);
  };
  auto readXFreeReturn = [&] {
    wAtX();
    a.Op(OpLoadThrough);
    Var(a, OpStore, kZ);
    FreeWReturnZ(a);
  };
  // w[x] = y; return w[x] (IndexStore, IndexLoad)
  a.Function("Index", kArgs, 0);
  newW();
  wAtX();
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  readXFreeReturn();
  // w[x] = 9; w[0] = y; return w[x] (IndexAddr)
  a.Function("IndexConst", kArgs, 0);
  newW();
  wAtX();
  a.Int(9);
  a.Op(OpStoreThrough);
  StoreElement(a, kW, 0, kY);
  readXFreeReturn();
  // An element of a deleted array, written and read.
  a.Function("DeadStore", kArgs, 0);
  newW();
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  wAtX();
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  a.Int(0);
  Return(a);
  a.Function("Dead", kArgs, 0);
  newW();
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  wAtX();
  a.Op(OpLoadThrough);
  Return(a);
  // x = x + "ab" (twice), return x
  a.Function("Append", kArgs, 0);
  for (int k = 0; k < 2; ++k) {
    Var(a, OpPushVar, kX);
    a.Text("ab");
    a.Op(OpConcat);
    Var(a, OpStore, kX);
  }
  Var(a, OpPushVar, kX);
  Return(a);
  Load(a);

  for (ScriptExecKind kind : {EK_IndexAddr, EK_IndexLoad, EK_IndexStore, EK_AppendText})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> values = Operands();
  values.push_back(TextValue("held"));
  Compare("Index", Operands(), values, IntValue(0));
  Compare("IndexConst", Operands(), values, IntValue(0));
  Compare("DeadStore", {IntValue(0), IntValue(2)}, values, IntValue(0));
  Compare("Dead", {IntValue(0), IntValue(2)}, {IntValue(0)}, IntValue(0));
  const std::string nearLimit(2045, 'n');
  Compare("Append",
          {TextValue(""), TextValue("12"), TextValue(nearLimit.c_str()), IntValue(7), ScriptValue(), Handle(2)},
          {IntValue(0)}, IntValue(0));

  // A cut text is logged naming the Concat instruction, fused or not.
  std::string logged[2];
  for (int k = 0; k < 2; ++k) {
    quiet_.Clear();
    ScriptValue args[kArgs] = {TextValue(nearLimit.c_str()), IntValue(0), IntValue(0), IntValue(0)};
    Run(k == 0 ? *fused_ : *plain_, "Append", args);
    logged[k] = quiet_.text;
  }
  EXPECT_NE(logged[0].find("was cut to 2047"), std::string::npos) << logged[0];
  EXPECT_EQ(logged[0], logged[1]);
}

// An array of no elements still has one slot, which no index names. Here
// that spare slot holds a live array or a number, so a fused form whose
// bound let the index or the field number equal the count would find
// something to read where the plain instructions fault: each form faults
// as they do, in both machines.
TEST_F(FusedElementTest, TheSpareSlotPastAnArraysCountIsNeverRead) {
  ScriptAssembler a(block_, 8192);
  // push x.0 (x[0])
  auto field0 = [&] {
    a.Ref(OpPushArray, kX, REF_FRAME);
    a.Int(0);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  };
  // x.0 compared with y (GtInt_TF).
  a.Function("FieldCompare", kArgs, 0);
  Var(a, OpPushVar, kY);
  field0();
  a.Op(OpGtInt);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // z = x.0[y] (FieldIndexLoadZ).
  a.Function("FieldIndex", kArgs, 0);
  field0();
  Var(a, OpPushVar, kY);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // z = x.0[y + 1] (AddInt_FALKE).
  a.Function("FieldSum", kArgs, 0);
  field0();
  Var(a, OpPushVar, kY);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // z = x[0] (IndexLoadK).
  a.Function("Element", kArgs, 0);
  field0();
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // z = x.0[x.0[y]] (FieldNestedLoad): one array both the keys and the
  // target.
  a.Function("Nested", kArgs, 0);
  for (int k = 0; k < 2; ++k) {
    field0();
  }
  Var(a, OpPushVar, kY);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // z = x[y * x.0 + y] (TopRowIndexLoadF): the row as wide as x's field 0.
  a.Function("RowWidth", kArgs, 0);
  a.Ref(OpPushArray, kX, REF_FRAME);
  Var(a, OpPushVar, kY);
  field0();
  a.Op(OpMulInt);
  Var(a, OpPushVar, kY);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  Load(a);
  for (ScriptExecKind kind : {EK_GtInt_TF, EK_FieldIndexLoadZ, EK_IndexLoadK, EK_FieldNestedLoad, EK_AddInt_FALKE,
                              EK_TopRowIndexLoadF})
    EXPECT_TRUE(Made(kind)) << kind;

  // The arrays of one machine, whose table alone knows them live.
  struct Arrays {
    ScriptValue emptyHoldingArray;   // no elements; the spare slot holds an array of 4
    ScriptValue emptyHoldingNumber;  // no elements; the spare slot holds 5
    ScriptValue recordOfEmpty;       // one field: an array of no elements, its spare slot holding 5
    ScriptValue emptyHoldingKeys;    // no elements; the spare slot holds an array of 2 holding 0
  };
  auto make = [](ScriptVM& vm) {
    ScriptMachine& m = vm.Machine();
    Arrays arrays;
    ScriptValue* holder = m.NewArray(0);
    holder[0].SetVmObject(m.NewArray(4));
    arrays.emptyHoldingArray.SetVmObject(holder);
    ScriptValue* number = m.NewArray(0);
    number[0].SetInt(5);
    arrays.emptyHoldingNumber.SetVmObject(number);
    ScriptValue* record = m.NewArray(1);
    ScriptValue* inner = m.NewArray(0);
    inner[0].SetInt(5);
    record[0].SetVmObject(inner);
    arrays.recordOfEmpty.SetVmObject(record);
    ScriptValue* keysHolder = m.NewArray(0);
    ScriptValue* keys = m.NewArray(2);
    keys[0].SetInt(0);
    keys[1].SetInt(0);
    keysHolder[0].SetVmObject(keys);
    arrays.emptyHoldingKeys.SetVmObject(keysHolder);
    return arrays;
  };
  const Arrays fused = make(*fused_), plain = make(*plain_);
  struct Case {
    const char* function;
    ScriptValue Arrays::*x;
    int32_t y;
    const char* fault;
  };
  const Case cases[] = {
      {"FieldCompare", &Arrays::emptyHoldingNumber, 1, "array index 0 out of range (0 elements)"},
      {"FieldIndex", &Arrays::emptyHoldingArray, 1, "array index 0 out of range (0 elements)"},
      {"FieldIndex", &Arrays::recordOfEmpty, 0, "array index 0 out of range (0 elements)"},
      {"FieldSum", &Arrays::recordOfEmpty, -1, "array index 0 out of range (0 elements)"},
      {"Element", &Arrays::emptyHoldingNumber, 0, "array index 0 out of range (0 elements)"},
      {"Nested", &Arrays::emptyHoldingKeys, 0, "array index 0 out of range (0 elements)"},
      {"RowWidth", &Arrays::emptyHoldingNumber, 1, "array index 0 out of range (0 elements)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    ScriptValue fusedArgs[kArgs] = {fused.*c.x, IntValue(c.y), IntValue(0), IntValue(0)};
    ScriptValue plainArgs[kArgs] = {plain.*c.x, IntValue(c.y), IntValue(0), IntValue(0)};
    const Outcome f = Run(*fused_, c.function, fusedArgs);
    const Outcome p = Run(*plain_, c.function, plainArgs);
    EXPECT_NE(p.error.find(c.fault), std::string::npos) << p.Show();
    EXPECT_NE(f.error.find(c.fault), std::string::npos) << f.Show();
    EXPECT_EQ(f.status, p.status);
  }
}
