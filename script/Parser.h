#pragma once
// The object through which the rest of the engine owns a script program.
// Built on a source (".bnd") and a compiled file (".bxe"), it loads the
// compiled file when it can be read, and otherwise (or when forced) compiles
// the source, writes the compiled file and loads the result. Beside the
// compiled file goes its names file (ScriptNamesFile), read with it, so
// that faults name every function of a loaded program too. It then owns
// the running program: libraries bind their natives through it and the host
// calls script entries through it by name.
//
// A compilation stops at the first error, which is written to the log as
// "%s(%d): error [%d]: %s\n" (file, line, column, text). The facade does not
// end the process itself: Ok() tells the owner whether a program is ready,
// and an owner that cannot go on without one ends with a failure status
// (bndc and bndrun exit 1). A facade without a program refuses calls with a
// script error instead of running nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/NativeFunction.h"
#include "script/ScriptSourceFile.h"

class ChunkWriter;
class MemoryBlock;
class ProgressBar;
class ScriptFunctionNames;
class ScriptVM;
class ScriptValue;

class Parser {
public:
  // How the running program was obtained.
  enum Origin : int32_t {
    ORIGIN_NONE = 0,      // no program: the compilation or the load failed
    ORIGIN_LOADED = 1,    // read from the compiled file
    ORIGIN_COMPILED = 2,  // compiled from the source
  };

  // codeCapacity instructions and globalCount globals bound a compilation;
  // stackSlots sizes the running program's stack. progress (may be null) is
  // stepped for each included file while the constructor runs. An empty (or
  // null) compiledPath keeps the compiled program in memory only: the source
  // is always compiled and no file is read or written. An empty sourcePath
  // only loads the compiled file: when that fails there is no program.
  // With forceCompile the source is compiled even when the compiled file
  // loads.
  Parser(const char* sourcePath, const char* compiledPath, uint32_t codeCapacity, uint32_t globalCount,
         uint32_t stackSlots, ProgressBar* progress, bool forceCompile);
  // Compiles sourcePath into compiledPath and keeps no running program (the
  // command-line compiler's work): the program is checked where the
  // compiler made it and handed back before the file is written, which is
  // the file the constructor above writes. Ok(), Report(), CodeNeeded() and
  // SaveFailed() tell how it went; Program() holds no code.
  struct FileOnly {};
  Parser(FileOnly, const char* sourcePath, const char* compiledPath, uint32_t codeCapacity,
         uint32_t globalCount, uint32_t stackSlots);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Compiles the source into a compile-time program, loads it into the
  // running one and writes the compiled file. The program must load back
  // and pass the code check first: false after the first error or a program
  // that fails either (Report() has it); nothing is written then and the
  // running program is left as it was.
  bool Compile();

  // True when a program is loaded and ready to run.
  bool Ok() const { return origin_ != ORIGIN_NONE; }
  Origin GetOrigin() const { return origin_; }
  // The report line of the compile error (without its line end), "" when
  // there was none.
  const char* Report() const { return report_.c_str(); }
  // When the last compilation failed because the code did not fit the
  // code capacity: the instructions the program needs; 0 otherwise.
  uint64_t CodeNeeded() const { return codeNeeded_; }
  // Set when the last compilation could not write the compiled file (the
  // program still runs from memory). A file put in place whose folder could
  // not be synced is written: a log line says it may not be on the disk yet.
  bool SaveFailed() const { return saveFailed_; }
  // Why the last compilation wrote nothing because its files were taken:
  // the compiled file or its names file is a file the compilation read (the
  // source or an include, by whatever name), or the two are one file; ""
  // otherwise. Every compilation checks this before it writes a byte; one
  // that only writes its file (FileOnly) checks the source before it
  // compiles, and then compiles nothing.
  const std::string& SaveRefusal() const { return saveRefusal_; }

  // Asks the owner to compile again (the native "CompileScript" calls it);
  // nothing here acts on it.
  void RequestCompile() { compileRequested_ = 1; }
  bool CompileRequested() const { return compileRequested_ != 0; }
  // When off (the default) assert statements are checked but compile to no
  // code.
  void SetAssertions(bool on) { assertions_ = on ? 1 : 0; }

  // The running program (null only when it could not be created).
  ScriptVM* Program() const { return program_; }

  // Binds holder and callback to every native record of the program named
  // name (exact, case-sensitive); a name the program does not declare binds
  // nothing.
  void RegisterNative(void* holder, const char* name, NativeCallback callback);
  // Runs the exported entry name with argc arguments; result may be null.
  // Returns 0, or -1 when there is no program or the call faulted.
  int Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result);

private:
  // Keeps and logs the report of a failed compilation; returns false.
  bool Refuse(const std::string& report);
  // Loads the plain bytes of a compiled file into the running program and
  // checks its code; a running program is replaced only by one that passes
  // on a trial copy first. The failure's report, "" when it passed.
  std::string LoadAndCheck(const void* bytes, size_t size);
  // Writes the compiled file, its container given to the packing file
  // writer by fill (false when it failed), sets saveFailed_ when that
  // fails, and writes the names of the program's functions, codeCount
  // instructions long, beside it (ScriptNamesFile).
  void WriteCompiled(const std::function<bool(ChunkWriter&)>& fill, uint32_t codeCount,
                     const ScriptFunctionNames& names, const std::vector<ScriptSourceFile>& sources);
  // Why the compiled file and its names file may not be written over the
  // sources read (sets saveRefusal_ and logs it); false when they may.
  bool RefuseOutputs(const std::vector<ScriptSourceFile>& sources);

  int32_t compileRequested_ = 0;
  int32_t assertions_ = 0;
  MemoryBlock* block_ = nullptr;
  ScriptVM* program_ = nullptr;
  // A file-only compilation's program once its file is written, kept until
  // the parser goes: taking its large arrays apart costs more than the
  // process's end, which the command-line compiler reaches right after.
  std::unique_ptr<ScriptVM> writtenImage_;
  std::string sourcePath_;
  std::string compiledPath_;
  uint32_t codeCapacity_ = 0;
  uint32_t globalCount_ = 0;
  ProgressBar* progress_ = nullptr;
  bool fileOnly_ = false;
  Origin origin_ = ORIGIN_NONE;
  bool saveFailed_ = false;
  std::string saveRefusal_;
  uint64_t codeNeeded_ = 0;
  std::string report_;
};

// Reports a failed script assertion: "\n%s(%i): %s (%s)\n" with the file
// name, the line, the message and the kind text. Returns false; the
// interpreter goes on.
bool LogScriptAssert(int32_t line, const char* fileName, const char* kindText,
                     const char* message);
