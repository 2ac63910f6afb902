#pragma once
// The general-purpose natives every script program may use: texts, number
// formats for the game's screens (durations, money), conversions, the
// process-wide random generator, bits, colours and a few engine queries.
#include <cstddef>
#include <cstdint>

class Parser;
class ScriptVM;

class ScriptStdLib {
public:
  // What "CompileScript" asks of the script engine facade: a recompile of
  // the program at the next opportunity.
  using CompileRequest = void (*)(void* context);

  explicit ScriptStdLib(CompileRequest request = nullptr, void* context = nullptr)
      : request_(request), context_(context) {}
  // "CompileScript" sets the facade's recompile request.
  explicit ScriptStdLib(Parser* parser);

  // Binds the 50 standard natives on vm with this object as their holder;
  // the object must outlive the bindings.
  void Register(ScriptVM& vm);

  // Runs the compile request; false (with a log line) when none is set.
  bool RequestCompile();

  // Longest results the natives make; anything longer is refused with a log
  // line and the empty text.
  static constexpr int32_t kMaxTextLength = 32767;      // "strcat", "strncpy"
  static constexpr int32_t kMaxFormattedLength = 63;    // "Formattedftoa"
  static constexpr int32_t kMaxMonetaryLength = 23;     // "GetMonetary"
  static constexpr int32_t kMaxFilteredLength = 128;    // "RemoveWhiteSpace", "GetNumeric"
  static constexpr int32_t kObjectTypeSearch = 128;     // "GetObjectType"

private:
  CompileRequest request_;
  void* context_;
};

// Binds the standard natives with a process-wide library object that has no
// compile request ("CompileScript" then only logs).
void RegisterStandardNatives(ScriptVM& vm);
// The same with the caller's library object.
void RegisterStandardNatives(ScriptVM& vm, ScriptStdLib& lib);

// The text formats behind "GetHMS" and "GetMonetary", for the engine's own
// screens too. Each writes a NUL-terminated text into out (size bytes) and
// returns false, writing the empty text, when it cannot.
bool FormatHms(float seconds, char* out, size_t size);
bool FormatMonetary(float amount, char* out, size_t size);
