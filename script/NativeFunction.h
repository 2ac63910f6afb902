#pragma once
// The record of a native function a program declares: its name, its
// declared argument count and, once a library has registered it, the
// callback and the library object it is handed back. A native's index in its
// program's native table is the operand of the native-call instruction.
#include <cstdint>

class MemoryBlock;
class ScriptMachine;
class ScriptValue;

// Every native: (holder, the machine running it, argument count, arguments,
// result). The returned int is not used by the virtual machine.
using NativeCallback = int (*)(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                               ScriptValue* result);

// How a native takes its text arguments.
enum class NativeTexts : uint8_t {
  // Its own copies: it may keep, change, move or hand back its arguments.
  kCopies,
  // Lent where they live (an SVT_TEXT_VIEW argument, read with NativeText
  // or ScriptValue::TextOrView) when the interpreter can: a native bound so
  // reads its text arguments while it runs and does nothing else with
  // them. It keeps no pointer into them past its return, changes no
  // argument, writes no script variable, array or reference, and runs no
  // script, so the texts it was lent live unchanged until it returns.
  kBorrows,
};

class NativeFunction {
public:
  // A zeroed, unnamed, unbound record allocated from block (the image's).
  static NativeFunction* Create(MemoryBlock* block);
  static void Destroy(NativeFunction* native);

  const char* Name() const { return name_ ? name_ : ""; }
  // Own copy in the record's block.
  bool SetName(const char* name);
  MemoryBlock* Block() const { return block_; }
  NativeCallback Callback() const { return callback_; }
  void* Holder() const { return holder_; }
  void Bind(void* holder, NativeCallback callback, NativeTexts texts = NativeTexts::kCopies) {
    holder_ = holder;
    callback_ = callback;
    texts_ = texts;
  }
  NativeTexts Texts() const { return texts_; }
  bool BorrowsTexts() const { return texts_ == NativeTexts::kBorrows; }
  int32_t ArgCount() const { return argCount_; }
  void SetArgCount(int32_t n) { argCount_ = n; }

  // Runs the callback on vm. A record that no library bound logs once and
  // leaves the result as it is; returns 0 then.
  int Call(ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

private:
  NativeFunction() = default;
  ~NativeFunction() = default;

  char* name_ = nullptr;
  MemoryBlock* block_ = nullptr;
  NativeCallback callback_ = nullptr;
  void* holder_ = nullptr;
  int32_t argCount_ = 0;
  NativeTexts texts_ = NativeTexts::kCopies;
  bool reportedUnbound_ = false;
};
