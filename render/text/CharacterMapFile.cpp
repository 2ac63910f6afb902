/*
 * Loads a character map. The file is read whole up to kMaxFileBytes and cut at the first byte 26.
 * It is then parsed as text lines of a character and three integers when the name ends in .def,
 * and otherwise as one character per byte. Each parser fills a local CharacterMap and copies it to
 * out only when it accepts the data, so a rejected file leaves out unchanged. Entry n links
 * map[character] to tables[0..2][n], and each problem gets a log line naming the file.
 */
#include "render/text/CharacterMapFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileStream.h"
#include "core/Log.h"

namespace {

constexpr uint8_t kEndOfText = 26;

bool IsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above every base, so any non-digit ends a digit run.
  return 99;
}

// One integer in the manner of scanf's %i at p (leading white space
// skipped): sign, then "0x" hexadecimal, leading-0 octal or decimal. Values
// past the 64-bit range saturate. False when no digit is there.
bool ParseInteger(const uint8_t* line, size_t length, size_t& p, int64_t* value) {
  while (p < length && IsSpace(line[p])) ++p;
  bool negative = false;
  // A sign is consumed even when no digit follows it.
  if (p < length && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
  int base = 10;
  if (p < length && line[p] == '0') {
    base = 8;
    // 0x counts as a prefix only before a hex digit; otherwise the 0 is parsed as an octal number
    // that stops at the x.
    if (p + 2 < length && (line[p + 1] == 'x' || line[p + 1] == 'X') && DigitValue(line[p + 2]) < 16) {
      base = 16;
      p += 2;
    }
  }
  // The negative limit is 2^63, so INT64_MIN itself is reached without saturating.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  const size_t start = p;
  uint64_t magnitude = 0;
  bool saturated = false;
  for (; p < length && DigitValue(line[p]) < base; ++p) {
    const uint64_t digit = static_cast<uint64_t>(DigitValue(line[p]));
    // After saturation the remaining digits are still consumed, so p ends past the whole number.
    if (saturated) continue;
    // Example: decimal 922337203685477580 followed by 8 saturates, since (limit - 8) / 10 is
    // 922337203685477579, below the magnitude.
    if (magnitude > (limit - digit) / static_cast<uint64_t>(base))
      saturated = true;
    else
      magnitude = magnitude * static_cast<uint64_t>(base) + digit;
  }
  if (p == start) return false;
  if (saturated)
    *value = negative ? INT64_MIN : INT64_MAX;
  else
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The fields of one line; the ones that do not parse keep their values.
// Returns the number of fields parsed (0 to 4).
int ParseLine(const uint8_t* line, size_t length, uint8_t* character, int64_t values[3]) {
  if (length == 0) return 0;
  *character = line[0];
  // Fields start after the first byte, which is the character even when it is a space or a digit.
  size_t p = 1;
  for (int i = 0; i < 3; ++i) {
    int64_t v = 0;
    // The returned count includes the character, so a line with a character and two numbers gives
    // 3.
    if (!ParseInteger(line, length, p, &v)) return 1 + i;
    values[i] = v;
  }
  return 4;
}

bool ParseText(const uint8_t* data, size_t size, const char* label, CharacterMap* out) {
  CharacterMap parsed;
  uint8_t character = 0;
  int64_t values[3] = {0, 0, 0};
  int32_t n = 0;
  int32_t lines = 0;
  int32_t badLines = 0;
  int32_t firstBad = 0;
  int32_t longLines = 0;
  int32_t goodLines = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t* line = data + pos;
    // The final line needs no line feed; a trailing line feed ends the data without adding an
    // empty line.
    const void* feed = std::memchr(line, '\n', size - pos);
    size_t length = feed ? static_cast<size_t>(static_cast<const uint8_t*>(feed) - line) : size - pos;
    pos += length + (feed ? 1 : 0);
    ++lines;
    if (n >= CharacterMap::kEntries) continue;  // counted, not read
    // The line as a C string: up to a NUL, at most the line buffer's length,
    // trailing CR and backspaces removed.
    if (const void* nul = std::memchr(line, 0, length)) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - line);
    if (length > CharacterMap::kMaxLineLength) {
      length = CharacterMap::kMaxLineLength;
      ++longLines;
    }
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\b')) --length;

    // An empty line parses nothing yet still takes index n, so the previous line's character is
    // pointed at a new entry with the same values.
    if (ParseLine(line, length, &character, values) == 4) {
      ++goodLines;
    } else if (badLines++ == 0) {
      firstBad = lines;
    }
    // A repeated character is pointed at the later entry; the earlier entry keeps its table slots,
    // but no character maps to it.
    parsed.map[character] = static_cast<uint8_t>(n);
    // Only the low byte of each value is stored: 300 becomes 44 and -1 becomes 255.
    for (int t = 0; t < 3; ++t) parsed.tables[t][n] = static_cast<uint8_t>(values[t] & 0xFF);
    ++n;
  }
  // One fully parsed line is enough for the file to be accepted.
  if (goodLines == 0) {
    Log("CharacterMap : %s has no line of the form <character> <value> <value> <value>; not read\n", label);
    return false;
  }
  if (badLines > 0)
    Log("CharacterMap : %s: %d line(s) do not parse fully (first: line %d); they keep the values of the line before\n",
        label, badLines, firstBad);
  if (longLines > 0)
    Log("CharacterMap : %s: %d line(s) longer than %zu characters, the rest of them ignored\n", label,
        longLines, CharacterMap::kMaxLineLength);
  if (lines > CharacterMap::kEntries)
    Log("CharacterMap : %s: %d lines, only the first %d read\n", label, lines, CharacterMap::kEntries);
  // out is copied only here, after every check has passed.
  parsed.entries = n;
  *out = parsed;
  return true;
}

bool ParseBytes(const uint8_t* data, size_t size, const char* label, CharacterMap* out) {
  CharacterMap parsed;
  ByteReader reader(data, size, label);
  int32_t n = 0;
  while (n < CharacterMap::kEntries && reader.Remaining() > 0) {
    // Each byte maps to its position, a later duplicate winning; the tables take 0, 10 and 0 for
    // every entry.
    parsed.map[reader.ReadU8()] = static_cast<uint8_t>(n);
    parsed.tables[0][n] = 0;
    parsed.tables[1][n] = 10;
    parsed.tables[2][n] = 0;
    ++n;
  }
  // Bytes remain only when the kEntries limit stopped the loop.
  if (reader.Remaining() > 0)
    Log("CharacterMap : %s: %zu bytes, only the first %d read\n", label, size, CharacterMap::kEntries);
  parsed.entries = n;
  *out = parsed;
  // Byte form is always accepted, since empty data was rejected before this parser is called.
  return true;
}

}  // namespace

bool IsCharacterMapTextName(const char* fileName) {
  if (!fileName) return false;
  const size_t length = std::strlen(fileName);
  // The check is case-sensitive: a name ending in .DEF is read as bytes.
  return length >= 4 && std::strcmp(fileName + length - 4, ".def") == 0;
}

bool ParseCharacterMap(const uint8_t* data, size_t size, bool textForm, const char* label,
                       CharacterMap* out) {
  if (!out) return false;
  if (!label) label = "";
  // A byte 26 ends a file read in text mode.
  if (const void* end = data ? std::memchr(data, kEndOfText, size) : nullptr)
    size = static_cast<size_t>(static_cast<const uint8_t*>(end) - data);
  // The cut at byte 26 comes before this check, so data starting with byte 26 counts as empty.
  if (!data || size == 0) {
    Log("CharacterMap : %s is empty; not read\n", label);
    return false;
  }
  return textForm ? ParseText(data, size, label, out) : ParseBytes(data, size, label, out);
}

bool ReadCharacterMapFile(const char* fileName, CharacterMap* out, int openKind) {
  const char* name = fileName ? fileName : "";
  FileStream stream;
  // openKind 0 opens the name as given; any other value opens it relative to the start directory.
  if (stream.Open(name, 3, openKind == 0 ? FileStream::kPlainPath : FileStream::kStartRelative) != 0) {
    Log("CharacterMap : cannot open %s\n", name);
    return false;
  }
  const long length = stream.Length();
  // A negative length is treated as 0, which reaches the parser as empty data.
  size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
  if (wanted > CharacterMap::kMaxFileBytes) {
    Log("CharacterMap : %s: %ld bytes, only the first %zu read\n", name, length,
        CharacterMap::kMaxFileBytes);
    wanted = CharacterMap::kMaxFileBytes;
  }
  std::vector<uint8_t> bytes(wanted);
  const size_t got = wanted > 0 ? stream.Read(bytes.data(), 1, wanted) : 0;
  // The error state is read before Close, while the handle is still open.
  const bool failed = stream.Handle() && std::ferror(stream.Handle());
  stream.Close();
  if (failed) {
    Log("CharacterMap : %s: read error after %zu bytes; not read\n", name, got);
    return false;
  }
  // Only the bytes actually read are parsed, and the name chooses the text or byte form.
  return ParseCharacterMap(bytes.data(), got, IsCharacterMapTextName(name), name, out);
}
