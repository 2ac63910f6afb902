#pragma once
// Script programs for the GUI tests, assembled by hand: each handler calls
// the test native "Note" with a tag and all its parameters (so the test sees
// what the handler received), may call GUI natives on the component it runs
// for, and returns an int. Interfaces are modules of such handlers. The
// program is saved and loaded into a run-time image, as every program runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "script/NativeFunction.h"
#include "script/ScriptArgList.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "tests/core/LogCapture.h"
#include "tests/script/TestValues.h"
#include "tests/script/ValuePoolFixture.h"

// One step of a handler's body.
struct HandlerStep {
  enum Kind { NoteArgs, CallOnThis } kind;
  std::string text;  // the tag, or the native called with GetThis()
};

inline HandlerStep Note(const std::string& tag) { return {HandlerStep::NoteArgs, tag}; }
// Calls native(GetThis()) and drops its result.
inline HandlerStep OnThis(const std::string& native) { return {HandlerStep::CallOnThis, native}; }

struct HandlerSpec {
  std::string name;
  std::vector<int32_t> params;  // type ids
  std::vector<HandlerStep> body;
  int32_t result = 1;
};

class GuiProgram {
public:
  // Natives the programs declare: "Note" and the GUI natives.
  static const std::vector<std::string>& NativeNames() {
    static const std::vector<std::string> names = {
        "Note",          "Gui_Post",        "NewObject",    "DeleteComponent",
        "SetInterface",  "AddInterface",    "RemoveInterface", "ManagerComponent",
        "SetData",       "GetData",         "GetPrimaryData", "Transparent",
        "Opaque",        "IsHidden",        "IsEnabled",    "GetThis"};
    return names;
  }

  explicit GuiProgram(MemoryBlock* block) : image_(block, 4096, 64) {
    for (const std::string& n : NativeNames()) {
      NativeFunction* f = NativeFunction::Create(image_.Image().Block());
      f->SetName(n.c_str());
      image_.Image().AddNative(f);
    }
  }

  // Adds an interface module of the handlers; returns its module index.
  uint32_t Interface(const std::string& name, const std::vector<HandlerSpec>& handlers) {
    ScriptModule* module = ScriptModule::Create(image_.Image().Block(), name.c_str());
    int32_t index = image_.Image().AddModule(module);
    for (const HandlerSpec& h : handlers) module->AddEntry(Emit(h), h.name.c_str());
    return static_cast<uint32_t>(index);
  }

  std::unique_ptr<ScriptVM> Load(MemoryBlock* block) {
    image_.Builder()->FixUp();
    void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(image_.SaveToMemory(&data, &size, false), 0);
    auto loaded = std::make_unique<ScriptVM>(block, 2048);
    EXPECT_EQ(loaded->LoadFromMemory(data, size, "gui.bxe"), 0);
    std::free(data);
    return loaded;
  }

private:
  int32_t NativeIndex(const std::string& name) { return image_.Image().FindNative(name.c_str()); }

  ScriptSymbol* Emit(const HandlerSpec& h) {
    auto& params = paramStore_.emplace_back(h.params.size());
    for (size_t j = 0; j < h.params.size(); ++j) {
      params[j].typeId = h.params[j];
      params[j].kind = SYMBOL_LOCAL;
    }
    ScriptSymbol& s = symbols_.emplace_back();
    s.name = names_.emplace_back(h.name).c_str();
    s.kind = SYMBOL_FUNCTION;
    s.address = static_cast<int32_t>(image_.Builder()->Pc());
    s.count = static_cast<int32_t>(h.params.size());
    s.frameSize = s.count;
    s.members = params.empty() ? nullptr : params.data();
    s.memberCount = s.count;
    image_.Builder()->EmitSymbol(OpEnter, &s);
    for (const HandlerStep& step : h.body) {
      if (step.kind == HandlerStep::NoteArgs) {
        image_.Builder()->EmitText(OpPushString, step.text.c_str());
        for (int32_t j = 0; j < s.count; ++j) {
          ScriptSymbol p;
          p.kind = SYMBOL_LOCAL;
          p.address = j;
          image_.Builder()->EmitSymbol(OpPushVar, &p);
        }
        image_.Builder()->EmitPair(OpCallNative, NativeIndex("Note"), s.count + 1);
      } else {
        image_.Builder()->EmitPair(OpCallNative, NativeIndex("GetThis"), 0);
        image_.Builder()->EmitPair(OpCallNative, NativeIndex(step.text), 1);
      }
      image_.Builder()->EmitOp(OpPop, 0);
    }
    ScriptValue r;
    r.SetInt(h.result);
    image_.Builder()->EmitValue(OpPushConst, r);
    image_.Builder()->EmitSymbol(OpReturnValue, &s);
    return &s;
  }

  ScriptVM image_;
  std::deque<ScriptSymbol> symbols_;
  std::deque<std::string> names_;
  std::deque<std::vector<ScriptSymbol>> paramStore_;
};

// A manager bound to a loaded program, the "Note" record of what handlers
// received, and actions that a note can trigger (by tag).
class GuiScriptFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x2000000, "Parser");
    previousHook_ = SetScriptErrorHook(&CollectError, &errors_, &previousContext_);
    program_ = std::make_unique<GuiProgram>(block_);
  }
  void TearDown() override {
    manager_.reset();
    vm_.reset();
    program_.reset();
    SetScriptErrorHook(previousHook_, previousContext_);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(block_->UsedChunkCount(), 0);
    delete block_;
    ValuePoolFixture::TearDown();
  }

  // Loads the program and binds a new manager to it.
  void Start() {
    vm_ = program_->Load(block_);
    manager_ = std::make_unique<GuiManager>();
    manager_->Bind(vm_.get());
    vm_->Image().RegisterNative(this, "Note", &NoteNative);
  }

  // A new object component with the interfaces attached, oldest first.
  GuiObject* Make(const std::vector<uint32_t>& interfaces) {
    GuiObject* c = CreateGuiComponent<GuiObject>(*manager_);
    for (uint32_t m : interfaces) EXPECT_TRUE(c->AddInterface(&vm_->Machine(), m, nullptr));
    return c;
  }

  // Calls a GUI native through the program's record.
  ScriptValue CallNative(const char* name, std::vector<ScriptValue> args) {
    NativeFunction* f = vm_->Image().Native(static_cast<uint32_t>(vm_->Image().FindNative(name)));
    EXPECT_NE(f, nullptr) << name;
    ScriptValue result;
    if (f != nullptr)
      f->Call(vm_->Machine(), static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data(), &result);
    return result;
  }

  static ScriptValue Int(int32_t i) { return IntValue(i); }
  static ScriptValue Float(float f) { return FloatValue(f); }
  static ScriptValue Str(const char* s) { return TextValue(s); }
  static ScriptValue Obj(const GuiComponent* c) {
    ScriptValue v;
    v.SetObjectHandle(c != nullptr ? c->Handle() : 0);
    return v;
  }
  // A message of the given values.
  static void Fill(ScriptArgList& list, std::vector<ScriptValue> values) {
    for (size_t i = 0; i < values.size(); ++i) list.At(static_cast<int>(i))->Assign(values[i]);
    list.SetCount(static_cast<int>(values.size()));
  }
  int Send(GuiComponent* c, std::vector<ScriptValue> values) {
    ScriptArgList list;
    Fill(list, std::move(values));
    return c->SendMessage(list);
  }
  // The notes taken since the last call, joined by blanks.
  std::string TakeNotes() {
    std::string s;
    for (const std::string& n : notes_) s += (s.empty() ? "" : " ") + n;
    notes_.clear();
    return s;
  }

  static std::string Describe(const ScriptValue& v) {
    char buf[64];
    switch (v.Type()) {
      case SVT_INT: std::snprintf(buf, sizeof buf, "%d", v.Int()); break;
      case SVT_FLOAT: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v.Float())); break;
      case SVT_STRING: return std::string("'") + v.Text() + "'";
      case SVT_OBJECT: std::snprintf(buf, sizeof buf, "o%u", v.Handle()); break;
      default: std::snprintf(buf, sizeof buf, "t%u", v.Type()); break;
    }
    return buf;
  }

  static int NoteNative(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args,
                        ScriptValue* result) {
    auto* self = static_cast<GuiScriptFixture*>(holder);
    std::string tag = argc > 0 ? args[0].Text() : "";
    std::string note = tag + "(";
    for (int32_t i = 1; i < argc; ++i) note += (i > 1 ? "," : "") + Describe(args[i]);
    self->notes_.push_back(note + ")");
    auto action = self->actions_.find(tag);
    if (action != self->actions_.end()) action->second();
    return 0;
  }
  static void CollectError(const char* message, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
  }

  MemoryBlock* block_ = nullptr;
  std::unique_ptr<GuiProgram> program_;
  std::unique_ptr<ScriptVM> vm_;
  std::unique_ptr<GuiManager> manager_;
  std::vector<std::string> notes_;
  std::map<std::string, std::function<void()>> actions_;
  std::vector<std::string> errors_;
  ScriptErrorHook previousHook_ = nullptr;
  void* previousContext_ = nullptr;
};
