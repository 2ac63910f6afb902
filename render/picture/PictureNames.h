#pragma once
// File names of pictures: extension changes and the names of pre-made mip
// levels.
#include <string>

// The source with "." and at most three characters of extension written at
// the last "." of its last path component, or at its end when that component
// has none. A line feed ends the source like its terminating zero.
std::string ReplaceExtension(const char* source, const char* extension);
// The name without its last four characters (its ".tga"), then "_mip_",
// the level and ".tga": stone.tga, level 2 -> stone_mip_2.tga.
std::string MipLevelName(const char* name, int level);
// The path a file name of that open kind stands for: relative to the start
// directory for kind 1, else the name itself.
std::string PathForOpenKind(const char* name, int openKind);
