#include "script/Parser.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "core/BlockMemory.h"
#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "core/ZlibStreams.h"
#include "platform/PageAdvice.h"
#include "script/Compiler.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"

namespace {

// Everything the facade creates comes from this block.
constexpr int32_t kParserBlockSize = 0x4000000;

}  // namespace

Parser::Parser(const char* sourcePath, const char* compiledPath, uint32_t codeCapacity, uint32_t globalCount,
               uint32_t stackSlots, ProgressBar* progress, const Options& options)
    : sourcePath_(sourcePath != nullptr ? sourcePath : ""),
      compiledPath_(compiledPath != nullptr ? compiledPath : ""),
      codeCapacity_(codeCapacity),
      globalCount_(globalCount),
      progress_(progress),
      processEndsAfter_(options.processEndsAfter) {
  block_ = new MemoryBlock(MEMBLOCK_MANAGED, kParserBlockSize, "Parser");
  program_ = new ScriptVM(block_, stackSlots);
  if (!options.forceCompile && !compiledPath_.empty() && program_->Load(compiledPath_.c_str()) == 0) {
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
  // Without a source there is nothing to fall back on.
  if (origin_ == ORIGIN_NONE && !sourcePath_.empty()) Compile();
  progress_ = nullptr;
}

Parser::~Parser() {
  delete program_;
  program_ = nullptr;
  delete block_;
  block_ = nullptr;
}

size_t Parser::ExpectedCodeBytes() const {
  // A source's instructions take about 2.8 times its bytes in the code
  // array (comments and blanks take none); a little less is expected, so
  // that the last large page asked for is a full one.
  struct stat st {};
  const size_t source = ::stat(sourcePath_.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  return std::max<size_t>(1, source / 2 * 5);
}

bool Parser::Compile() {
  report_.clear();
  saveFailed_ = false;
  codeNeeded_ = 0;
  std::unique_ptr<ScriptVM> imageOwner(
      new ScriptVM(block_, codeCapacity_, globalCount_, processEndsAfter_ ? ExpectedCodeBytes() : 0));
  ScriptVM& image = *imageOwner;
  {
    std::unique_ptr<ScriptCompiler> compiler(new ScriptCompiler(block_, &image));
    compiler->SetProgressBar(progress_);
    compiler->SetAssertions(assertions_ != 0);
    compiler->SetStackSlots(program_->StackCount());
    if (!compiler->Compile(sourcePath_.c_str())) {
      report_ = compiler->Report();
      codeNeeded_ = compiler->CodeNeeded();
      return false;
    }
    if (processEndsAfter_) (void)compiler.release();
  }
  if (processEndsAfter_) return CheckAndWriteOnce(imageOwner);
  // The program goes through the bytes of its compiled file (uncompressed
  // here; the loader reads both forms) and must load back and pass the code
  // check before it replaces the running one or reaches the disk: a program
  // this compiler should never produce is a compile failure that writes
  // nothing.
  void* bytes = nullptr;
  size_t size = 0;
  if (image.SaveToMemory(&bytes, &size, false, nullptr) != 0) {
    std::free(bytes);
    return Refuse(sourcePath_ + ": the compiled program cannot be stored");
  }
  // The image's code is in the bytes now; its memory can serve the load.
  image.ReleaseCode();
  const char* label = compiledPath_.empty() ? sourcePath_.c_str() : compiledPath_.c_str();
  // The compiler's own output may use the whole code capacity it was given.
  ScriptLoadLimits limits = program_->LoadLimits();
  if (limits.maxCode < codeCapacity_) limits.maxCode = codeCapacity_;
  // The file's compressed bytes are made from the same plain bytes (both
  // steps only read them). A large program is packed here, on several
  // processors, while a second thread loads and checks it; whichever thread
  // is free first takes the check, so a thread that is slow to start costs
  // nothing. A small program is checked and then packed here: starting a
  // thread would cost more than the two steps take.
  uint8_t* packed = nullptr;
  size_t packedSize = 0;
  int packing = -1;
  auto pack = [&] { packing = ChunkWriter::Pack(nullptr, bytes, size, &packed, &packedSize, DeflateThreads::kMachine);
  };
  std::string failure;
  auto check = [&] {
    auto passes = [](ScriptVM& vm) { return vm.Verify(); };
    // A machine that never held code has nothing to lose: the program is
    // checked in place, and a failure leaves a fresh machine again.
    const bool fresh = program_->CodeCount() == 0;
    if (!fresh) {
      ScriptVM trial(block_, program_->StackCount());
      trial.SetLoadLimits(limits);
      if (trial.LoadFromMemory(bytes, size, label) != 0)
        failure = std::string(label) + ": the compiled program could not be loaded";
      else if (!passes(trial))
        failure = sourcePath_ + ": the compiled program failed its code check: " + trial.RunState().Failure();
    }
    program_->SetLoadLimits(limits);
    if (failure.empty() && program_->LoadFromMemory(bytes, size, label) != 0) {
      failure = std::string(label) + ": the compiled program could not be loaded";
      origin_ = ORIGIN_NONE;
    } else if (failure.empty() && !passes(*program_)) {
      failure = sourcePath_ + ": the compiled program failed its code check: " + program_->RunState().Failure();
      origin_ = ORIGIN_NONE;
      if (fresh) {
        uint32_t stackSlots = program_->StackCount();
        delete program_;
        program_ = new ScriptVM(block_, stackSlots);
      }
    }
  };
  // Large: the compressor splits its work (on several processors).
  if (!compiledPath_.empty() && ZlibDeflateSegments(size).count > 1) {
    std::atomic<bool> checkTaken{false};
    auto takeCheck = [&] {
      if (!checkTaken.exchange(true)) check();
    };
    std::thread checker;
    try {
      checker = std::thread(takeCheck);
    } catch (const std::system_error&) {
      // No thread to be had: both steps run here.
    }
    pack();
    takeCheck();
    if (checker.joinable()) checker.join();
  } else {
    check();
    if (!compiledPath_.empty() && failure.empty()) pack();
  }
  std::free(bytes);
  if (!failure.empty()) {
    FreeFrom(nullptr, packed);
    return Refuse(failure);
  }
  // The program runs whether or not the file can be written: a read-only
  // folder costs a compilation at the next start, not the program. Without
  // a compiled-file path it stays in memory only.
  if (!compiledPath_.empty()) WriteCompiled(packing == 0 ? packed : nullptr, packedSize);
  FreeFrom(nullptr, packed);
  origin_ = ORIGIN_COMPILED;
  return true;
}

bool Parser::CheckAndWriteOnce(std::unique_ptr<ScriptVM>& imageOwner) {
  // The process ends once the file is written and never runs the program:
  // the compile-time image is checked in place, as the loader checks what
  // it reads (the same code, globals, strings, modules and natives), with
  // no copy of the program loaded back; its file's bytes are written over
  // its code array rather than into fresh memory.
  ScriptVM& image = *imageOwner;
  (void)imageOwner.release();
  image.EndEmission(program_->StackCount());
  if (!image.CheckCode())
    return Refuse(sourcePath_ + ": the compiled program failed its code check: " + image.RunState().Failure());
  origin_ = ORIGIN_COMPILED;
  if (compiledPath_.empty()) return true;
  ChunkWriter container(nullptr);
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (image.SaveOverCode(container, &bytes, &size) != 0) {
    origin_ = ORIGIN_NONE;
    return Refuse(sourcePath_ + ": the compiled program cannot be stored");
  }
  // The code array past the container is free now, and the part of it
  // that held code is faulted in already: the compressors work there
  // instead of in fresh pages. What they cannot use goes back to the
  // system (in whole large pages, so those they use stay whole).
  size_t room = 0, faulted = 0;
  uint8_t* spare = image.CodeRoomAfter(size, &room, &faulted);
  constexpr size_t kCompressorRoom = size_t{8} << 20;
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (spare != nullptr && faulted > kCompressorRoom) {
    const uintptr_t from = (reinterpret_cast<uintptr_t>(spare) + kCompressorRoom + kLargePage - 1) / kLargePage * kLargePage;
    const uintptr_t to = reinterpret_cast<uintptr_t>(spare) + faulted;
    if (to > from) platform::GiveBackPages(reinterpret_cast<void*>(from), to - from);
  }
  {
    DeflateScratch scratch(spare, spare != nullptr ? std::min(room, kCompressorRoom) : 0);
    PackAndWrite(bytes, size);
  }
  container.Close();
  return true;
}

void Parser::WriteCompiled(const uint8_t* packed, size_t packedSize) {
  ChunkWriter file(block_);
  // A compiled file is made again from its source whenever it does not load.
  file.SetDurable(false);
  bool written = packed != nullptr && file.Open(compiledPath_.c_str(), 0, 0) == 0 &&
                 file.PutFinished(packed, packedSize) == 0;
  if (file.Close() != 0) written = false;
  if (!written) {
    saveFailed_ = true;
    Log("%s: the compiled program could not be written\n", compiledPath_.c_str());
  }
}

void Parser::PackAndWrite(const uint8_t* container, size_t size) {
  ChunkWriter file(nullptr);
  file.SetDurable(false);
  bool written = file.Open(compiledPath_.c_str(), 1, 0) == 0 && file.PackFinished(container, size) == 0;
  if (file.Close() != 0) written = false;
  if (!written) {
    saveFailed_ = true;
    Log("%s: the compiled program could not be written\n", compiledPath_.c_str());
  }
}

bool Parser::Refuse(const std::string& report) {
  report_ = report;
  Log("%s\n", report_.c_str());
  return false;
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
