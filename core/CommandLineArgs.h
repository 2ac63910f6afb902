#pragma once
// Splits a command line into blank-separated words; double quotes group a
// word. Lines of any length and any number of words are kept whole.
#include <cstdint>
#include <string>
#include <vector>

class CommandLineArgs {
public:
  CommandLineArgs() = default;
  CommandLineArgs(const CommandLineArgs&) = delete;
  CommandLineArgs& operator=(const CommandLineArgs&) = delete;

  // Splits text into words, replacing what an earlier call found; a null text
  // gives no words.
  void Parse(const char* text);
  // Word i, or the empty text outside 0 to count - 1.
  const char* Get(int32_t i) const {
    return i >= 0 && i < count ? words_[static_cast<size_t>(i)].c_str() : "";
  }
  // The line with the word after every password option ("-password",
  // "-gamepassword": any option ending in "password") replaced by "****",
  // for logs.
  void MaskedLine(char* out, int32_t outSize) const;

  // The number of words, read directly by callers.
  int32_t count = 0;

private:
  std::vector<std::string> words_;
};
