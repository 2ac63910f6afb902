#pragma once
// Code a builder holds packed in a form of its own (see ScriptBuilder),
// which the code check and the compiled file read a stretch at a time in
// the file's form: the whole program need never take the file's 12 bytes
// an instruction at once.
#include <cstdint>

class ScriptPackedCode {
public:
  // Makes instructions [first, end) readable in the compiled file's form,
  // kScriptInstructionFileSize bytes each one after another, and returns
  // where instruction first lies; first < end <= the code's length. Valid
  // until the next call; null when the memory cannot be had.
  virtual const uint8_t* Stretch(uint32_t first, uint32_t end) = 0;

protected:
  ~ScriptPackedCode() = default;
};
