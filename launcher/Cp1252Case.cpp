/*
 * Maps Windows-1252 lowercase letters to their capitals, for one byte or in place for a string.
 */
#include "launcher/Cp1252Case.h"

uint8_t UpperCaseCp1252(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  // This range excludes 0xF7 and 0xFF, which have no capital in it.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

void UpperCaseCp1252(char* text) {
  if (text == nullptr) return;
  for (char* p = text; *p != '\0'; ++p) {
    *p = static_cast<char>(UpperCaseCp1252(static_cast<uint8_t>(*p)));
  }
}
