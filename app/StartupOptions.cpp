#include "app/StartupOptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/CommandLineArgs.h"

namespace {

// The leading decimal number of the word as C's atoi reads it ("3x" gives
// 3, "x" gives 0), held to the int range instead of overflowing.
int32_t LeadingNumber(const char* word) {
  const long v = std::strtol(word, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The whole word a decimal number from least to most, into *value.
template <typename T>
void ReadNumber(const char* word, long least, long most, T* value) {
  char* end = nullptr;
  const long v = std::strtol(word, &end, 10);
  if (end != word && *end == 0 && v >= least && v <= most) *value = static_cast<T>(v);
}

}  // namespace

void StartupOptions::Parse(const CommandLineArgs& words) {
  const int32_t n = words.count;
  for (int32_t i = 0; i < n; ++i) {
    const char* word = words.Get(i);
    const bool hasNext = i + 1 < n;
    if (std::strcmp(word, "-spline") == 0) {
      // The word after is taken even when there is none (the empty word).
      hasSplineName = true;
      splineName = words.Get(++i);
    } else if (std::strcmp(word, "-world") == 0) {
      hasWorldName = true;
      worldName = words.Get(++i);
    } else if (std::strcmp(word, "-host") == 0) {
      isNetwork = 1;
      isHost = 1;
    } else if (std::strcmp(word, "-join") == 0) {
      isNetwork = 1;
      isHost = 0;
      if (hasNext) joinAddress = words.Get(++i);
    } else if (std::strcmp(word, "-login") == 0) {
      if (hasNext) login = words.Get(++i);
    } else if (std::strcmp(word, "-password") == 0) {
      if (hasNext) password = words.Get(++i);
    } else if (std::strcmp(word, "-gamepassword") == 0) {
      if (hasNext) gamePassword = words.Get(++i);
    } else if (std::strcmp(word, "-port") == 0) {
      if (hasNext) ReadNumber(words.Get(++i), 0, 65535, &gamePort);
    } else if (std::strcmp(word, "-raceport") == 0) {
      if (hasNext) ReadNumber(words.Get(++i), 0, 65535, &racePort);
    } else if (std::strcmp(word, "-raceclientport") == 0) {
      if (hasNext) ReadNumber(words.Get(++i), 0, 65535, &raceClientPort);
    } else if (std::strcmp(word, "-logintimeout") == 0) {
      if (hasNext) ReadNumber(words.Get(++i), 1, 3600, &loginTimeoutSeconds);
    } else if (std::strcmp(word, "-mode") == 0) {
      if (hasNext) mode = LeadingNumber(words.Get(++i));
    }
  }
}

bool IsSetupRequest(const char* commandLine) {
  if (commandLine == nullptr) return false;
  return std::strcmp(commandLine, "-setupalone") == 0 || std::strcmp(commandLine, "-apisetup") == 0;
}
