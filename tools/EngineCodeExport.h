#pragma once
// Script declarations of the numbers the engine and the game's scripts both
// use: the activities of a horse's week and the host's connection slots.
// The engine's headers define each of them once; the scripts include the
// declarations written from those definitions (data/scripts/engine_codes.bnd),
// so that a number changed in the engine reaches the scripts when the file
// is written again.
#include <string>

// The declarations ("var i32x NAME = VALUE;", grouped and commented), as
// the file holds them.
std::string EngineCodeDeclarations();

// Writes the declarations to path. Returns 0, or 3 when the file cannot be
// written (with a log line).
int ExportEngineCodes(const char* path);
