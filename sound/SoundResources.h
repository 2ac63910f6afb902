#pragma once
// The wave sounds built into the program, looked up by name and type ("WAVE"
// or "WAV") when a sound file of that name does not exist. A program adds
// its built-in sounds at start-up; the data is borrowed and must outlive
// every lookup. Names and types compare ignoring letter case.
#include <cstddef>

bool RegisterSoundResource(const char* name, const char* type, const void* data, size_t size);
// Removes every entry (tests).
void ClearSoundResources();
// True with the data and its size when name is a resource of that type.
bool FindSoundResource(const char* name, const char* type, const void** data, size_t* size);
