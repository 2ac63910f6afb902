/*
 * Turns the user's locale into a Windows-style language id and maps that id to a row of the
 * setup's Language list. The launcher's LanguageIdFromLocale reads the locale; for English the
 * locale's territory then sets the sub-language above the low 10 bits.
 */
#include "app/SetupLanguage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "launcher/LanguageColumn.h"

namespace {

constexpr uint32_t kPrimaryMask = 0x3FF;
constexpr uint32_t kEnglish = 0x09;

struct EnglishCountry {
  const char* territory;
  uint32_t subLanguage;
};

constexpr EnglishCountry kEnglishCountries[] = {
    {"US", 1}, {"GB", 2},  {"AU", 3},  {"CA", 4},  {"NZ", 5},  {"IE", 6},
    {"ZA", 7}, {"JM", 8},  {"BZ", 10}, {"TT", 11}, {"ZW", 12}, {"PH", 13},
};

struct RowOfLanguage {
  uint32_t primary;
  int32_t row;
};

constexpr RowOfLanguage kRows[] = {
    {0x07, 1}, {0x0A, 6}, {0x0C, 0}, {0x10, 5}, {0x13, 4}, {0x19, 7},
};
constexpr int32_t kBritishRow = 2;
constexpr int32_t kAmericanRow = 3;
constexpr int32_t kAustralianRow = 8;

}  // namespace

uint32_t LanguageIdOfLocale(const char* locale) {
  const uint32_t id = LanguageIdFromLocale(locale);
  // Ids that are not English come back unchanged.
  if ((id & kPrimaryMask) != kEnglish) return id;
  // "en_AU.UTF-8": the territory follows the underscore.
  const char* underscore = std::strchr(locale, '_');
  if (underscore == nullptr) return id;
  // The territory must be exactly two letters: "en_U" and "en_USA" keep the plain id.
  // "en_AU.UTF-8" becomes (3 << 10) | kEnglish.
  char territory[3] = {};
  for (int i = 0; i < 2; ++i) {
    const unsigned char c = static_cast<unsigned char>(underscore[1 + i]);
    if (std::isalpha(c) == 0) return id;
    territory[i] = static_cast<char>(std::toupper(c));
  }
  if (std::isalpha(static_cast<unsigned char>(underscore[3])) != 0) return id;
  for (const EnglishCountry& country : kEnglishCountries) {
    if (std::strcmp(country.territory, territory) == 0) return (country.subLanguage << 10) | kEnglish;
  }
  return id;
}

uint32_t UserLanguageId() {
  // An empty variable is skipped, so an empty LC_ALL falls through to LC_MESSAGES.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return LanguageIdOfLocale(value);
  }
  // With none of the three set, the result is 0, which LanguageRowOfId maps to the British row.
  return 0;
}

int32_t LanguageRowOfId(uint32_t languageId) {
  const uint32_t primary = languageId & kPrimaryMask;
  if (primary == kEnglish) {
    const uint32_t sub = languageId >> 10;
    if (sub == 1) return kAmericanRow;
    if (sub == 3) return kAustralianRow;
    // English with any other country, or with none, uses the British row, as does any unlisted
    // language below.
    return kBritishRow;
  }
  for (const RowOfLanguage& r : kRows) {
    if (r.primary == primary) return r.row;
  }
  return kBritishRow;
}
