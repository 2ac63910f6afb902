#pragma once
// Compiles script sources held in the test and runs them: the compile-time
// image is saved to memory and loaded into a run-time program, as the
// facade does with a compiled file, so every test runs what a ".bxe" holds.
// The log is captured: "Sortie: ..." lines are what the print statement
// shows, and run-time faults are caught by a hook instead of ending the
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

class CompilerFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x4000000, "Parser");
    log_ = new LogCapture();
    previousHook_ = SetScriptErrorHook(
        [](const char* message, void* self) { static_cast<CompilerFixture*>(self)->faults_.push_back(message); },
        this, &previousContext_);
  }
  void TearDown() override {
    SetScriptErrorHook(previousHook_, previousContext_);
    delete program_;
    program_ = nullptr;
    delete image_;
    image_ = nullptr;
    delete log_;
    EXPECT_EQ(block_->UsedChunkCount(), 0) << "the compiler or the program kept memory";
    delete block_;
    ValuePoolFixture::TearDown();
  }

  // Compiles source into a fresh image (kept in image_ for inspection) and,
  // when it compiles, loads it into a run-time program. False with report_
  // set on a compile error.
  bool Compile(const std::string& source, uint32_t code = 0x4000, uint32_t globals = 0x400) {
    delete program_;
    program_ = nullptr;
    delete image_;
    image_ = new ScriptVM(block_, code, globals);
    ScriptCompiler compiler(block_, image_);
    compiler.SetAssertions(assertions_);
    const bool ok = compiler.CompileText("test.bnd", source.data(), source.size());
    report_ = compiler.Report();
    errorText_ = compiler.ErrorText();
    errorLine_ = compiler.ErrorLine();
    if (!ok) return false;
    void* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(image_->SaveToMemory(&bytes, &size), 0);
    program_ = new ScriptVM(block_, 0x1000);
    EXPECT_EQ(program_->LoadFromMemory(bytes, size, "test.bxe"), 0);
    std::free(bytes);
    EXPECT_TRUE(program_->Machine().Verify()) << program_->Machine().RunState().Failure();
    return true;
  }

  // The error text of a source that must not compile.
  std::string ErrorOf(const std::string& source) {
    EXPECT_FALSE(Compile(source)) << "compiled: " << source;
    return errorText_;
  }

  // Runs the exported entry and returns the printed values, one per line
  // without the "Sortie: " prefix.
  std::string Run(const char* entry, std::initializer_list<ScriptValue> args = {}, ScriptValue* result = nullptr) {
    EXPECT_NE(program_, nullptr);
    if (program_ == nullptr) return "";
    log_->Clear();
    std::vector<ScriptValue> values(args);
    program_->Call(entry, static_cast<int32_t>(values.size()), values.empty() ? nullptr : values.data(), result);
    return Printed();
  }

  std::string Printed() const {
    std::string out;
    const std::string& text = log_->text;
    size_t at = 0;
    while ((at = text.find("Sortie: ", at)) != std::string::npos) {
      size_t end = text.find('\n', at);
      out += text.substr(at + 8, end - at - 8);
      out += '\n';
      at = end;
    }
    return out;
  }

  // Opcodes emitted from the first instruction to the end of the code.
  std::vector<int32_t> Ops() const {
    std::vector<int32_t> ops;
    for (uint32_t i = 1; i < image_->Builder()->Pc(); ++i) ops.push_back(image_->Image().Instruction(i)->op);
    return ops;
  }

  MemoryBlock* block_ = nullptr;
  ScriptVM* image_ = nullptr;
  ScriptVM* program_ = nullptr;
  LogCapture* log_ = nullptr;
  bool assertions_ = false;
  std::string report_;
  std::string errorText_;
  uint32_t errorLine_ = 0;
  std::vector<std::string> faults_;
  ScriptErrorHook previousHook_ = nullptr;
  void* previousContext_ = nullptr;
};
