#include "core/CommandLineArgs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Only the blank separates words (a tab belongs to its word). Inside quotes
// every character but the closing quote is kept; a quote that opens a word
// starts quoting, while one in the middle of a word is an ordinary character.
void CommandLineArgs::Parse(const char* text) {
  words_.clear();
  count = 0;
  if (!text) return;
  bool quoted = false;
  char previous = ' ';
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        words_.back().push_back(c);
    } else if (previous == ' ') {
      if (c != ' ') {
        words_.emplace_back();
        if (c == '"')
          quoted = true;
        else
          words_.back().push_back(c);
      }
    } else if (c != ' ') {
      words_.back().push_back(c);
    }
    previous = c;
  }
  count = static_cast<int32_t>(words_.size());
}

void CommandLineArgs::MaskedLine(char* out, int32_t outSize) const {
  if (!out || outSize <= 0) return;
  out[0] = '\0';
  size_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The word after any password option ("-password", "-gamepassword").
    const char* option = i > 0 ? Get(i - 1) : "";
    const size_t length = std::strlen(option);
    bool secret = length >= 9 && option[0] == '-' && strcasecmp(option + length - 8, "password") == 0;
    int n = std::snprintf(out + used, static_cast<size_t>(outSize) - used, "%s%s", i ? " " : "",
                          secret ? "****" : Get(i));
    if (n < 0 || used + static_cast<size_t>(n) >= static_cast<size_t>(outSize)) {
      // Cut at the last whole word that fits.
      out[used] = '\0';
      break;
    }
    used += static_cast<size_t>(n);
  }
}
