#include "script/Parser.h"

#include <sys/stat.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <utility>

#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "core/ZlibStreams.h"
#include "platform/PathResolver.h"
#include "platform/ReplacingFile.h"
#include "script/Compiler.h"
#include "script/ScriptBuilder.h"
#include "script/ScriptNamesFile.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"

namespace {

// Everything the facade creates comes from this block.
constexpr int32_t kParserBlockSize = 0x4000000;

// The length (instructions) from which a program compiled for its file only
// is kept packed: below it the code array is small, and packing costs more
// than the memory it saves. Past it, each fresh page the 24-byte form would
// fill costs more than packing its instructions.
constexpr uint32_t kPackCodeFrom = 1u << 12;

// A compiled file is packed the fastest way: it is made again from its
// source whenever it is needed, so compiling waits on its packing, and its
// size matters less (a data table of 150,000 lines packs in a fraction of
// the time into a file about half as large again).
constexpr ZlibPacking kCompiledPacking = ZlibPacking::kFastest;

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
  ScriptFileKey key;
  if (!forceCompile && !compiledPath_.empty() && program_->Load(compiledPath_.c_str(), &key) == 0) {
    if (program_->Machine().Verify()) {
      origin_ = ORIGIN_LOADED;
      // The names of the functions no module exports come from the file
      // beside the compiled one, when it was written with this file.
      ScriptNamesFile::Read(ScriptNamesFile::PathFor(compiledPath_), key, program_->Image(),
                            &program_->Image().FunctionNames());
    } else {
      // Code that cannot run is as good as no file; start from an empty
      // program so none of its globals survive into the compiled one.
      if (sourcePath_.empty())
        Log("%s: %s\n", compiledPath_.c_str(), program_->Machine().RunState().Failure());
      else
        Log("%s: %s, compiling %s\n", compiledPath_.c_str(), program_->Machine().RunState().Failure(),
            sourcePath_.c_str());
      delete program_;
      program_ = new ScriptVM(block_, stackSlots);
    }
  }
  // Without a source there is nothing to fall back on.
  if (origin_ == ORIGIN_NONE && !sourcePath_.empty()) Compile();
  progress_ = nullptr;
}

Parser::Parser(FileOnly, const char* sourcePath, const char* compiledPath, uint32_t codeCapacity,
               uint32_t globalCount, uint32_t stackSlots)
    : sourcePath_(sourcePath != nullptr ? sourcePath : ""),
      compiledPath_(compiledPath != nullptr ? compiledPath : ""),
      codeCapacity_(codeCapacity),
      globalCount_(globalCount),
      fileOnly_(true) {
  block_ = new MemoryBlock(MEMBLOCK_MANAGED, kParserBlockSize, "Parser");
  program_ = new ScriptVM(block_, stackSlots);
  if (!sourcePath_.empty()) Compile();
}

Parser::~Parser() {
  delete program_;
  program_ = nullptr;
  writtenImage_.reset();
  delete block_;
  block_ = nullptr;
}

bool Parser::Compile() {
  report_.clear();
  saveFailed_ = false;
  saveRefusal_.clear();
  codeNeeded_ = 0;
  writtenImage_.reset();
  // A compilation made only to write its file compiles nothing when the
  // file would go over its source: what it includes is checked once it is
  // known, before anything is written.
  struct stat source{};
  if (fileOnly_ && !compiledPath_.empty() && ::stat(platform::ResolvePath(sourcePath_.c_str()).c_str(), &source) == 0 &&
      RefuseOutputs({ScriptSourceFile{sourcePath_, platform::IdentityOf(source)}})) {
    report_ = saveRefusal_;
    return false;
  }
  std::vector<ScriptSourceFile> sources;
  std::unique_ptr<ScriptVM> image(new ScriptVM(block_, codeCapacity_, globalCount_, program_->Machine().StackCount()));
  // A program that is only checked and written is held packed as it is
  // compiled, once it is long enough for its code to weigh: the whole
  // program never takes the 24-byte form.
  if (fileOnly_) image->Builder()->KeepCodePacked(kPackCodeFrom);
  {
    std::unique_ptr<ScriptCompiler> compiler(new ScriptCompiler(block_, image.get()));
    compiler->SetProgressBar(progress_);
    compiler->SetAssertions(assertions_ != 0);
    compiler->SetStackSlots(program_->Machine().StackCount());
    if (!compiler->Compile(sourcePath_.c_str())) {
      report_ = compiler->Report();
      codeNeeded_ = compiler->CodeNeeded();
      return false;
    }
    sources = compiler->SourcesRead();
  }
  // The program must pass the code check before it replaces the running
  // one or reaches the disk: a program this compiler should never produce
  // is a compile failure that writes nothing.
  const std::string cannotStore = sourcePath_ + ": the compiled program cannot be stored";
  if (fileOnly_) {
    // Nothing runs the program here: it is checked where the compiler made
    // it, and its file is written from the code as it lies.
    ScriptBuilder& builder = *image->Builder();
    // The compressor the file is packed with takes its room now, from the
    // memory the compiler's tables held, before the rest goes back.
    ZlibPrepareDeflate(kCompiledPacking);
#if defined(__GLIBC__)
    // The compiler's tables are gone: their pages go back to the system
    // before the code is checked and written.
    if (builder.CodePacked()) malloc_trim(0);
#endif
    builder.LendEmittedCode();
    if (!image->Machine().CheckCode())
      return Refuse(sourcePath_ + ": the compiled program failed its code check: " + image->Machine().RunState().Failure());
    if (builder.EmitOverflowed()) return Refuse(cannotStore);
    if (!compiledPath_.empty())
      WriteCompiled([&builder](ChunkWriter& file) { return builder.SaveInto(file) == 0; },
                    image->Image().CodeCount(), image->Image().FunctionNames(), sources);
    writtenImage_ = std::move(image);
    origin_ = ORIGIN_COMPILED;
    return true;
  }
  // The program goes through the bytes of its compiled file (uncompressed
  // here; the loader reads both forms) and must load back.
  void* bytes = nullptr;
  size_t size = 0;
  if (image->SaveToMemory(&bytes, &size, false, nullptr) != 0) {
    std::free(bytes);
    return Refuse(cannotStore);
  }
  // The image is in the bytes now; its memory can serve the load. The
  // names of its functions go with the program, which the file cannot carry.
  ScriptFunctionNames names = std::move(image->Image().FunctionNames());
  image.reset();
  const std::string failure = LoadAndCheck(bytes, size);
  if (failure.empty()) program_->Image().FunctionNames() = std::move(names);
  // The program runs whether or not the file can be written: a read-only
  // folder costs a compilation at the next start, not the program. Without
  // a compiled-file path it stays in memory only.
  if (failure.empty() && !compiledPath_.empty())
    WriteCompiled([bytes, size](ChunkWriter& file) { return file.PackFinished(bytes, size) == 0; },
                  program_->Image().CodeCount(), program_->Image().FunctionNames(), sources);
  std::free(bytes);
  if (!failure.empty()) return Refuse(failure);
  origin_ = ORIGIN_COMPILED;
  return true;
}

std::string Parser::LoadAndCheck(const void* bytes, size_t size) {
  const char* label = compiledPath_.empty() ? sourcePath_.c_str() : compiledPath_.c_str();
  // The compiler's own output may use the whole code capacity it was given.
  ScriptLoadLimits limits = program_->LoadLimits();
  if (limits.maxCode < codeCapacity_) limits.maxCode = codeCapacity_;
  // The code is checked now and decoded for the interpreter when it first
  // runs. A machine that never held code has nothing to lose: the program
  // is checked in place, and a failure leaves a fresh machine again. One
  // that runs a program keeps it until a trial copy of the new one passes.
  const bool fresh = program_->Image().CodeCount() == 0;
  if (!fresh) {
    ScriptVM trial(block_, program_->Machine().StackCount());
    trial.SetLoadLimits(limits);
    if (trial.LoadFromMemory(bytes, size, label) != 0)
      return std::string(label) + ": the compiled program could not be loaded";
    if (!trial.Machine().CheckCode())
      return sourcePath_ + ": the compiled program failed its code check: " + trial.Machine().RunState().Failure();
  }
  program_->SetLoadLimits(limits);
  if (program_->LoadFromMemory(bytes, size, label) != 0) {
    origin_ = ORIGIN_NONE;
    return std::string(label) + ": the compiled program could not be loaded";
  }
  if (!program_->Machine().CheckCode()) {
    origin_ = ORIGIN_NONE;
    const std::string failure =
        sourcePath_ + ": the compiled program failed its code check: " + program_->Machine().RunState().Failure();
    if (fresh) {
      const uint32_t stackSlots = program_->Machine().StackCount();
      delete program_;
      program_ = new ScriptVM(block_, stackSlots);
    }
    return failure;
  }
  return std::string();
}

bool Parser::RefuseOutputs(const std::vector<ScriptSourceFile>& sources) {
  // The files are named as the writer names them (letter case resolved)
  // and known by where their links lead, as the writer follows them.
  const std::string namesPath = ScriptNamesFile::PathFor(compiledPath_);
  const std::string outputs[2] = {compiledPath_, namesPath};
  platform::FileIdentity written[2];
  bool known[2] = {};
  for (int i = 0; i < 2; ++i)
    known[i] = platform::ReplacingFile::TargetIdentity(platform::ResolvePath(outputs[i].c_str()), &written[i]);
  std::string problem;
  for (int i = 0; i < 2 && problem.empty(); ++i) {
    if (!known[i]) continue;
    for (const ScriptSourceFile& source : sources) {
      if (source.identity == platform::FileIdentity() || !(source.identity == written[i])) continue;
      problem = outputs[i] + " is the input file " + source.path;
      break;
    }
  }
  if (problem.empty() && known[0] && known[1] && written[0] == written[1])
    problem = compiledPath_ + " and " + namesPath + " are one file";
  if (problem.empty()) return false;
  saveFailed_ = true;
  saveRefusal_ = problem;
  Log("%s; nothing is written\n", problem.c_str());
  return true;
}

void Parser::WriteCompiled(const std::function<bool(ChunkWriter&)>& fill, uint32_t codeCount,
                           const ScriptFunctionNames& names, const std::vector<ScriptSourceFile>& sources) {
  // Neither file is written over a source the program was compiled from,
  // nor the two over each other; the program still runs from memory.
  if (RefuseOutputs(sources)) return;
  ChunkWriter file(block_);
  // The command-line compiler's file is the one asked for and reaches the
  // disk before it replaces the old one. The file a program compiles for
  // itself is made again from its source whenever it does not load, so it
  // does not wait for the disk. Either is packed at the fastest level.
  file.SetDurable(fileOnly_);
  file.SetPacking(kCompiledPacking);
  bool written = file.Open(compiledPath_.c_str(), 1, 0) == 0 && fill(file);
  if (file.Close() != 0) written = false;
  if (!written && file.InPlace()) {
    Log("%s: the compiled program is in place but may not be on the disk yet\n", compiledPath_.c_str());
  } else if (!written) {
    saveFailed_ = true;
    Log("%s: the compiled program could not be written\n", compiledPath_.c_str());
    return;
  }
  // The names go beside it, keyed to its container, which is what a load
  // inflates. A names file that cannot be written costs only the names: a
  // load then finds none, or an older one whose key no longer fits.
  ScriptFileKey key;
  key.size = static_cast<uint32_t>(file.ContainerSize());
  key.crc = file.ContainerCrc();
  ScriptNamesFile::Write(ScriptNamesFile::PathFor(compiledPath_), key, codeCount, names, fileOnly_);
}

bool Parser::Refuse(const std::string& report) {
  report_ = report;
  Log("%s\n", report_.c_str());
  return false;
}

void Parser::RegisterNative(void* holder, const char* name, NativeCallback callback) {
  if (program_ != nullptr) program_->Image().RegisterNative(holder, name, callback);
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
