/*
 * Maps a Windows language id to a caption column by matching its low 10 bits against the six
 * languages that have captions of their own, and falls back to English for any other. It also
 * builds such an id from a POSIX locale name by reading the name's leading letters as an ISO 639-1
 * code. UserDefaultLanguageId passes the environment's locale to that parse, so the user's column
 * comes from UserDefaultLanguageId followed by CaptionColumnForLanguage.
 */
#include "launcher/LanguageColumn.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Keeps only the primary language: 0x40C (sub-language 1 over 0x0C) masks to 0x0C.
constexpr uint32_t kPrimaryMask = 0x3FF;
constexpr uint32_t kDefaultSubLanguage = 1;

struct ColumnOfLanguage {
  uint32_t primary;
  const char* column;
};

// Languages with captions of their own; the others read English.
constexpr ColumnOfLanguage kColumns[] = {
    {0x07, "Local_Strings.Deutsch"},
    {0x0A, "Local_Strings.Espagnol"},
    {0x0C, "Local_Strings.Fran\xE7" "ais"},
    {0x10, "Local_Strings.Italien"},
    {0x13, "Local_Strings.Dutch"},
    {0x19, "Local_Strings.Russe"},
};
constexpr const char* kEnglishColumn = "Local_Strings.English";

struct LanguageOfCode {
  const char* code;  // ISO 639-1
  uint32_t primary;  // Windows primary language id
};

// Several codes may share one id: "nb", "no" and "nn" all give 0x14.
constexpr LanguageOfCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A}, {"eu", 0x2D}, {"ga", 0x3C}, {"gl", 0x56},
};

}  // namespace

const char* CaptionColumnForLanguage(uint32_t languageId) {
  const uint32_t primary = languageId & kPrimaryMask;
  for (const ColumnOfLanguage& c : kColumns) {
    if (c.primary == primary) return c.column;
  }
  return kEnglishColumn;
}

uint32_t LanguageIdFromLocale(const char* locale) {
  if (locale == nullptr) return 0;
  // The language code is the leading run of letters ("fr" of "fr_FR.UTF-8").
  char code[4] = {};
  size_t n = 0;
  // At most three letters are taken; a fourth letter makes the check below return 0, so "POSIX"
  // gives 0 instead of a lookup of "pos".
  while (n < 3 && std::isalpha(static_cast<unsigned char>(locale[n])) != 0) {
    code[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[n])));
    ++n;
  }
  if (std::isalpha(static_cast<unsigned char>(locale[n])) != 0) return 0;  // "POSIX" and the like
  const char next = locale[n];
  // Only these characters may end the code: "fr_FR.UTF-8" stops at '_' with code "fr", which gives
  // (1 << 10) | 0x0C = 0x40C.
  if (next != '\0' && next != '_' && next != '.' && next != '@' && next != '-') return 0;
  for (const LanguageOfCode& l : kLanguages) {
    if (std::strcmp(l.code, code) == 0) return (kDefaultSubLanguage << 10) | l.primary;
  }
  return 0;
}

uint32_t UserDefaultLanguageId() {
  // The first variable that is set and not empty decides, even when its locale maps to 0; the
  // later variables are not read then.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return LanguageIdFromLocale(value);
  }
  return 0;
}
