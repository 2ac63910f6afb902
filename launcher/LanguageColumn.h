#pragma once
// The user's language and the caption column it picks in the launcher's
// string table.
//
// A language is named by a Windows language id: the primary language sits
// in its low 10 bits (0x07 German, 0x09 English, 0x0A Spanish, 0x0C French,
// 0x10 Italian, 0x13 Dutch, 0x19 Russian ...), the sub-language above. On
// Linux the user's language comes from the locale of the environment.
#include <cstdint>

// The column of Local_Strings holding the captions for the language:
// "Local_Strings.Deutsch", ".Espagnol", ".Français" (Windows-1252 bytes),
// ".Italien", ".Dutch", ".Russe", and "Local_Strings.English" for every
// other language.
const char* CaptionColumnForLanguage(uint32_t languageId);

// The language id of a POSIX locale name ("fr_FR.UTF-8", "de_AT@euro",
// "en", "C"): its primary language with the default sub-language (1).
// "C", "POSIX", empty and unknown names give 0 (neutral), which reads the
// English captions.
uint32_t LanguageIdFromLocale(const char* locale);

// The user's default language: the locale named by LC_ALL, else
// LC_MESSAGES, else LANG (the first one set and not empty).
uint32_t UserDefaultLanguageId();
