#pragma once
// Calls natives the way the interpreter does: a run-time program whose
// native records carry the names under test, the arguments laid on its stack
// with BP at the first one, and the bound callback run with a fresh result
// value. Libraries bind into the records with their Register functions.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/Log.h"
#include "script/NativeFunction.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"
#include "tests/script/TestValues.h"

class NativeHarness {
public:
  NativeHarness() : vm_(nullptr, 64) {}

  ScriptVM& Vm() { return vm_; }

  // Adds one native record per name (as a loaded program declares them).
  void Declare(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      NativeFunction* record = NativeFunction::Create(vm_.Image().Block());
      ASSERT_NE(record, nullptr);
      ASSERT_TRUE(record->SetName(name));
      ASSERT_GE(vm_.Image().AddNative(record), 0);
    }
  }

  // Whether Call lends text arguments to a native that borrows them (as
  // views) instead of copying them.
  void SetLendTexts(bool lend) { lend_ = lend; }

  bool IsBound(const char* name) const {
    int32_t i = vm_.Image().FindNative(name);
    return i >= 0 && vm_.Image().Native(static_cast<uint32_t>(i))->Callback() != nullptr;
  }

  // Runs the native named name with args; the result value comes back.
  ScriptValue Call(const char* name, std::initializer_list<ScriptValue> args) {
    ScriptValue result;
    int32_t index = vm_.Image().FindNative(name);
    EXPECT_GE(index, 0) << name << " is not declared";
    if (index < 0) return result;
    NativeFunction* record = vm_.Image().Native(static_cast<uint32_t>(index));
    EXPECT_NE(record->Callback(), nullptr) << name << " is not bound";
    const uint32_t base = 4;  // as if a caller's frame lay below
    uint32_t argc = 0;
    for (const ScriptValue& a : args) {
      ScriptValue* slot = vm_.Machine().StackSlot(base + argc++);
      // A lent text is a view of the caller's text, as the interpreter
      // hands it to a native that borrows texts.
      if (lend_ && record->BorrowsTexts() && a.Type() == SVT_STRING)
        slot->SetTextView(a.Text());
      else
        *slot = a;
    }
    uint32_t savedBp = vm_.Machine().Bp(), savedSp = vm_.Machine().Sp();
    vm_.Machine().SetBp(base);
    vm_.Machine().SetSp(base + argc);
    int32_t savedArgc = vm_.Machine().RunState().nativeArgc;
    vm_.Machine().RunState().nativeArgc = static_cast<int32_t>(argc);
    record->Call(vm_.Machine(), static_cast<int32_t>(argc), vm_.Machine().StackSlot(base), &result);
    vm_.Machine().RunState().nativeArgc = savedArgc;
    vm_.Machine().SetBp(savedBp);
    vm_.Machine().SetSp(savedSp);
    for (uint32_t i = 0; i < argc; ++i) vm_.Machine().StackSlot(base + i)->Clear();
    return result;
  }

  int32_t CallInt(const char* name, std::initializer_list<ScriptValue> args) {
    ScriptValue r = Call(name, args);
    EXPECT_EQ(r.Type(), SVT_INT) << name;
    return r.Int();
  }
  float CallFloat(const char* name, std::initializer_list<ScriptValue> args) {
    ScriptValue r = Call(name, args);
    EXPECT_EQ(r.Type(), SVT_FLOAT) << name;
    return r.Float();
  }
  std::string CallText(const char* name, std::initializer_list<ScriptValue> args) {
    ScriptValue r = Call(name, args);
    EXPECT_EQ(r.Type(), SVT_STRING) << name;
    return r.Text();
  }

private:
  ScriptVM vm_;
  bool lend_ = false;
};

// Collects the log lines written while it lives, every level let through.
struct NativeLog {
  std::string text;
  int lines = 0;
  uint32_t savedMask;
  NativeLog() : savedMask(GetLogMask()) {
    SetLogMask(0xFFFFFFFFu);
    SetDebugOutputObserver(
        [](const char* t, void* c) {
          auto* self = static_cast<NativeLog*>(c);
          self->text += t;
          ++self->lines;
        },
        this);
  }
  ~NativeLog() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(savedMask);
  }
  // The lines so far, emptied.
  std::string Take() {
    std::string t = text;
    text.clear();
    lines = 0;
    return t;
  }
};
