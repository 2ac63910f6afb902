#include "core/CommandLineArgs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/Log.h"

CommandLineArgs::CommandLineArgs() {
  for (char*& w : words_) w = static_cast<char*>(std::calloc(kWordSize, 1));
}

CommandLineArgs::~CommandLineArgs() {
  for (char* w : words_) std::free(w);
}

void CommandLineArgs::Parse(const char* text) {
  count = 0;
  if (!text) return;
  bool quoted = false;
  bool dropping = false;  // past the word limit: characters are counted, not kept
  char previous = ' ';
  int32_t length = 0;
  auto append = [&](char c) {
    if (dropping || count == 0) return;
    if (length < kWordSize - 1) {
      words_[count - 1][length++] = c;
      words_[count - 1][length] = '\0';
    }
  };
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        append(c);
    } else if (previous == ' ') {
      if (c != ' ') {
        if (count < kMaxWords) {
          words_[count++][0] = '\0';
          length = 0;
          dropping = false;
        } else {
          if (!dropping) Log("CommandLineArgs: more than %d words, the rest is ignored\n", kMaxWords);
          dropping = true;
        }
        if (c == '"')
          quoted = true;
        else
          append(c);
      }
    } else if (c != ' ') {
      append(c);
    }
    previous = c;
  }
}

void CommandLineArgs::MaskedLine(char* out, int32_t outSize) const {
  if (!out || outSize <= 0) return;
  out[0] = '\0';
  size_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool secret = i > 0 && strcasecmp(words_[i - 1], "-password") == 0;
    int n = std::snprintf(out + used, static_cast<size_t>(outSize) - used, "%s%s", i ? " " : "",
                          secret ? "****" : words_[i]);
    if (n < 0 || used + static_cast<size_t>(n) >= static_cast<size_t>(outSize)) break;
    used += static_cast<size_t>(n);
  }
}
