/*
 * Builds picture file names from string work alone; only PathForOpenKind reads the start
 * directory, and null arguments count as empty strings.
 */
#include "render/picture/PictureNames.h"

#include <cstring>

#include "core/Directory.h"

std::string ReplaceExtension(const char* source, const char* extension) {
  if (!source) source = "";
  if (!extension) extension = "";
  size_t end = 0;
  size_t dot = std::string::npos;
  // A dot followed later by a slash or backslash belongs to a directory and is forgotten:
  // dir.v2/stone with tga gives dir.v2/stone.tga.
  for (; source[end] != '\0' && source[end] != '\n'; ++end) {
    if (source[end] == '.')
      dot = end;
    else if (source[end] == '/' || source[end] == '\\')
      dot = std::string::npos;
  }
  std::string result(source, dot == std::string::npos ? end : dot);
  result += '.';
  result.append(extension, strnlen(extension, 3));
  return result;
}

std::string MipLevelName(const char* name, int level) {
  if (!name) name = "";
  const size_t length = std::strlen(name);
  // A name shorter than four characters is dropped whole: ab at level 1 gives _mip_1.tga.
  std::string result(name, length >= 4 ? length - 4 : 0);
  result += "_mip_";
  result += std::to_string(level);
  result += ".tga";
  return result;
}

std::string PathForOpenKind(const char* name, int openKind) {
  if (!name) name = "";
  if (openKind != 1) return name;
  std::string path = GetStartDirectory();
  path += '/';
  path += name;
  return path;
}
