#pragma once
// Upper case of Windows-1252 text: the ASCII letters, the accented letters
// à to þ (but not ÷), š, œ, ž and ÿ. ß and µ have no capital here and stay.
#include <cstdint>

uint8_t UpperCaseCp1252(uint8_t c);
// In place, up to the terminating zero.
void UpperCaseCp1252(char* text);
