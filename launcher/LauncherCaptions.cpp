/*
 * Fills the five caption buffers of LauncherCaptions from one column of the string table; each
 * text is cut to fit its buffer and, for every text except the reinstall one, turned to capitals.
 */
#include "launcher/LauncherCaptions.h"

#include <cstring>
#include <string>

#include "database/DatabaseObject.h"
#include "database/DatabaseTypes.h"
#include "launcher/Cp1252Case.h"

namespace {

void ReadCaption(DatabaseObject* database, const std::string& column, int32_t key, bool capitals,
                 char* caption) {
  // A null database yields empty text; CopyCaption also turns a null text into an empty caption.
  const char* text = database != nullptr ? database->GetStringData(column.c_str(), ROW_KEY, key) : "";
  CopyCaption(caption, text);
  // Capitals are applied after the cut, so only the bytes that were kept change.
  if (capitals) UpperCaseCp1252(caption);
}

}  // namespace

void CopyCaption(char* caption, const char* text) {
  if (text == nullptr) text = "";
  // strnlen stops at 63, which leaves room for the terminator in the 64-byte buffer.
  const size_t n = strnlen(text, kCaptionSize - 1);
  std::memcpy(caption, text, n);
  caption[n] = '\0';
}

void ReadLauncherCaptions(DatabaseObject* database, const char* column, LauncherCaptions* out) {
  const std::string path = column != nullptr ? column : "";
  ReadCaption(database, path, kTextPlay, true, out->play);
  ReadCaption(database, path, kTextInstall, true, out->install);
  ReadCaption(database, path, kTextReinstall, false, out->reinstall);
  ReadCaption(database, path, kTextOptions, true, out->options);
  ReadCaption(database, path, kTextQuit, true, out->quit);
}
