#pragma once
// Runs a test on a program compiled from source: the declarations and the
// test's source are compiled, saved and loaded into a run-time image as
// every program runs, in a managed "Parser" block that must be empty again
// at the end. A script fault reported while the test runs fails it, and
// what an entry prints (its FOO statements) comes back value by value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

class CompiledScriptFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x4000000, "Parser");
    previousHook_ = SetScriptErrorHook(
        [](const char* message, void* self) {
          static_cast<CompiledScriptFixture*>(self)->faults_.push_back(message);
        },
        this, &previousContext_);
  }
  // What the test bound to the program (a manager, natives) goes first.
  void TearDown() override {
    delete program_;
    program_ = nullptr;
    SetScriptErrorHook(previousHook_, previousContext_);
    EXPECT_TRUE(faults_.empty()) << faults_.front();
    EXPECT_EQ(block_->UsedChunkCount(), 0);
    delete block_;
    ValuePoolFixture::TearDown();
  }

  // Compiles the declarations and source as name.bnd and loads the program
  // as name.bxe; false with the compiler's report in report_.
  bool Compile(const char* declarations, const std::string& source, const std::string& name) {
    std::string text = std::string(declarations) + source;
    ScriptVM image(block_, 0x4000, 0x400);
    ScriptCompiler compiler(block_, &image);
    if (!compiler.CompileText((name + ".bnd").c_str(), text.data(), text.size())) {
      report_ = compiler.Report();
      return false;
    }
    void* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(image.SaveToMemory(&bytes, &size), 0);
    program_ = new ScriptVM(block_, 0x1000);
    EXPECT_EQ(program_->LoadFromMemory(bytes, size, (name + ".bxe").c_str()), 0);
    std::free(bytes);
    return true;
  }

  // Runs an exported entry with the arguments; the values it printed, one
  // per element. The whole log of the run stays in log_.
  std::vector<std::string> RunPrinted(const char* entry, int32_t count = 0, const ScriptValue* args = nullptr) {
    LogCapture log;
    program_->Call(entry, count, args, nullptr);
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = log.text.find("Sortie: ", at)) != std::string::npos) {
      size_t end = log.text.find('\n', at);
      out.push_back(log.text.substr(at + 8, end - at - 8));
      at = end;
    }
    log_ = log.text;
    return out;
  }

  // The printed values each followed by a space.
  static std::string Joined(const std::vector<std::string>& printed) {
    std::string out;
    for (const std::string& value : printed) out += value + " ";
    return out;
  }

  MemoryBlock* block_ = nullptr;
  ScriptVM* program_ = nullptr;
  std::string report_;
  std::string log_;
  std::vector<std::string> faults_;
  ScriptErrorHook previousHook_ = nullptr;
  void* previousContext_ = nullptr;
};
