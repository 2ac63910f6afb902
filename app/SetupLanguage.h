#pragma once
// The user's language as the setup reads it, and the Language row it picks
// when no language was chosen yet.
//
// A language is a Windows language id: the primary language in the low 10
// bits, the sub-language (the country) above them. On Linux it comes from
// the locale of the environment; for English the country matters (American,
// British and Australian English are rows of their own), so the territory
// of the locale gives the sub-language.
#include <cstdint>

// The language id of a POSIX locale name ("en_AU.UTF-8", "fr_FR", "C"):
// that of the launcher's reading, with the English sub-language of the
// locale's territory (US 1, GB 2, AU 3, CA 4, NZ 5, IE 6, ZA 7 ...); 0 for
// "C", "POSIX" and unknown names.
uint32_t LanguageIdOfLocale(const char* locale);
// The user's language: the locale named by LC_ALL, else LC_MESSAGES, else
// LANG (the first one set and not empty).
uint32_t UserLanguageId();

// The row index of the Language table for a language id: German 1, English
// 2 (American 3, Australian 8), Spanish 6, French 0, Italian 5, Dutch 4,
// Russian 7, any other language 2.
int32_t LanguageRowOfId(uint32_t languageId);
