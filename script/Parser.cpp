#include "script/Parser.h"

#include <cstdlib>
#include <thread>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"

namespace {

// Everything the facade creates comes from this block.
constexpr int32_t kParserBlockSize = 0x4000000;

}  // namespace

Parser::Parser(const char* sourcePath, const char* compiledPath, uint32_t codeCapacity, uint32_t globalCount,
               uint32_t stackSlots, ProgressBar* progress, bool forceCompile)
    : sourcePath_(sourcePath != nullptr ? sourcePath : ""),
      compiledPath_(compiledPath != nullptr ? compiledPath : ""),
      codeCapacity_(codeCapacity),
      globalCount_(globalCount),
      progress_(progress) {
  block_ = new MemoryBlock(MEMBLOCK_MANAGED, kParserBlockSize, "Parser");
  program_ = new ScriptVM(block_, stackSlots);
  if (!forceCompile && program_->Load(compiledPath_.c_str()) == 0) {
    if (program_->Verify()) {
      origin_ = ORIGIN_LOADED;
    } else {
      // Code that cannot run is as good as no file; start from an empty
      // program so none of its globals survive into the compiled one.
      Log("%s: %s, compiling %s\n", compiledPath_.c_str(), program_->RunState().Failure(),
          sourcePath_.c_str());
      delete program_;
      program_ = new ScriptVM(block_, stackSlots);
    }
  }
  if (origin_ == ORIGIN_NONE) Compile();
  progress_ = nullptr;
}

Parser::~Parser() {
  delete program_;
  program_ = nullptr;
  delete block_;
  block_ = nullptr;
}

bool Parser::Compile() {
  report_.clear();
  saveFailed_ = false;
  void* bytes = nullptr;
  size_t size = 0;
  ScriptVM image(block_, codeCapacity_, globalCount_);
  {
    ScriptCompiler compiler(block_, &image);
    compiler.SetProgressBar(progress_);
    compiler.SetAssertions(assertions_ != 0);
    if (!compiler.Compile(sourcePath_.c_str())) {
      report_ = compiler.Report();
      return false;
    }
  }
  // The program runs from the container as it is; only the file is
  // compressed, once.
  if (image.SaveToMemory(&bytes, &size, false) != 0) {
    report_ = sourcePath_ + ": the compiled program cannot be stored";
    Log("%s\n", report_.c_str());
    std::free(bytes);
    return false;
  }
  // The file is compressed and written on a second thread (its buffers from
  // the system heap) while the program is loaded and checked here; nothing
  // changes the compile-time image meanwhile. The program runs from these
  // bytes whether or not the file can be written: a read-only folder costs a
  // compilation at the next start, not the program.
  int saved = 0;
  std::thread writer([&] { saved = image.Save(compiledPath_.c_str(), nullptr); });
  // The compiler's own output may use the whole code capacity it was given.
  ScriptLoadLimits limits = program_->LoadLimits();
  if (limits.maxCode < codeCapacity_) limits.maxCode = codeCapacity_;
  program_->SetLoadLimits(limits);
  const int loaded = program_->LoadFromMemory(bytes, size, compiledPath_.c_str());
  std::free(bytes);
  // The code check runs before the first call anyway; running it now makes a
  // program this compiler should never produce a compile failure.
  const bool checked = loaded == 0 && program_->Verify();
  writer.join();
  if (saved != 0) {
    saveFailed_ = true;
    Log("%s: the compiled program could not be written\n", compiledPath_.c_str());
  }
  if (loaded != 0) {
    report_ = compiledPath_ + ": the compiled program could not be loaded";
    Log("%s\n", report_.c_str());
    return false;
  }
  if (!checked) {
    report_ = sourcePath_ + ": the compiled program failed its code check: " + program_->RunState().Failure();
    Log("%s\n", report_.c_str());
    origin_ = ORIGIN_NONE;
    return false;
  }
  origin_ = ORIGIN_COMPILED;
  return true;
}

void Parser::RegisterNative(void* holder, const char* name, NativeCallback callback) {
  if (program_ != nullptr) program_->RegisterNative(holder, name, callback);
}

int Parser::Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result) {
  if (program_ == nullptr || origin_ == ORIGIN_NONE) {
    ScriptVMError(0, "Script run-time error: call of '%s' without a script program\n",
                  name != nullptr ? name : "");
    return -1;
  }
  return program_->Call(name, argc, args, result);
}

bool LogScriptAssert(int32_t line, const char* fileName, const char* kindText,
                     const char* message) {
  Log("\n%s(%i): %s (%s)\n", fileName != nullptr ? fileName : "", line,
      message != nullptr ? message : "", kindText != nullptr ? kindText : "");
  return false;
}
