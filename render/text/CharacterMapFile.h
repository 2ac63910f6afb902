#pragma once
// Character map files: which area of a material draws which character.
// Entry n of a file names the character that area n draws.
//
// Two forms. A file whose name ends in ".def" (lower case) is text: line n
// is entry n, "<character>\t<value 1>\t<value 2>\t<value 3>", the character
// being the line's first byte whatever it is (a tab or a space too) and the
// values integers in decimal, hexadecimal ("0x") or octal (leading 0), of
// which the low 8 bits go into three per-entry tables. Separators are runs
// of white space, possibly empty. A field that does not parse keeps the value
// of the line before (the character included) and the line still takes its
// entry. Any other file is a list of bytes: byte n is the character of entry
// n, and the tables get 0, 10 and 0.
//
// Both forms are read as text: CR LF reads as LF and a byte 26 ends the
// file. At most 256 entries are read.
#include <cstddef>
#include <cstdint>

struct CharacterMap {
  static constexpr int kEntries = 256;
  // Files past this size are read up to it: 256 entries never need more.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  // Longest line the text form reads; the rest of a longer line is ignored.
  static constexpr size_t kMaxLineLength = 1023;

  // Area index for every character code; codes no entry names get 0.
  uint8_t map[kEntries] = {};
  // Per-entry values; only the first `entries` are set.
  uint8_t tables[3][kEntries] = {};
  int32_t entries = 0;
};

// True when the name ends in ".def" (case-sensitive).
bool IsCharacterMapTextName(const char* fileName);

// Parses the bytes of a file already read in text mode. label names the
// file in log lines. False, with a log line and out untouched, for an empty
// file or a text file in which no line parses fully; lines that do not
// parse, entries past 256 and overlong lines are reported in one log line
// each and read as the format says.
bool ParseCharacterMap(const uint8_t* data, size_t size, bool textForm, const char* label,
                       CharacterMap* out);

// Reads the file, relative to the program's start directory (openKind 1, the
// file layer's kinds) or as named (0), in text mode and parses it in the form
// its name gives. False, with a log line, when it cannot be opened or read or
// does not parse.
bool ReadCharacterMapFile(const char* fileName, CharacterMap* out, int openKind = 1);
