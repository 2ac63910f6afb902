#pragma once
// Splits a command line into blank-separated words; double quotes group a
// word. At most 255 words of at most 254 characters are kept.
#include <cstdint>

class CommandLineArgs {
public:
  static constexpr int32_t kMaxWords = 255;
  static constexpr int32_t kWordSize = 255;

  CommandLineArgs();
  ~CommandLineArgs();
  CommandLineArgs(const CommandLineArgs&) = delete;
  CommandLineArgs& operator=(const CommandLineArgs&) = delete;

  void Parse(const char* text);
  const char* Get(int32_t i) const { return i >= 0 && i < count ? words_[i] : ""; }
  // The line with the word after every "-password" replaced by "****", for logs.
  void MaskedLine(char* out, int32_t outSize) const;

  int32_t count = 0;

private:
  char* words_[kMaxWords];
};
