#pragma once
// The captions of the launcher's four buttons, read from the string table
// Local_Strings of a local settings database, in the column of the user's
// language (CaptionColumnForLanguage):
//   Play     text 1922, in capitals
//   Install  text 1923 in capitals while the game is not installed,
//            text 1924 as stored once it is
//   Options  text 16, in capitals
//   Quit     text 1863, in capitals
// A text that is missing (no file, no row, no column) reads as empty. Each
// caption fits a 64-byte buffer: a longer text is cut at 63 bytes.
#include <cstdint>

class DatabaseObject;

constexpr int32_t kCaptionSize = 64;

enum LauncherTextKey : int32_t {
  kTextPlay = 1922,
  kTextInstall = 1923,
  kTextReinstall = 1924,
  kTextOptions = 16,
  kTextQuit = 1863,
};

struct LauncherCaptions {
  char play[kCaptionSize] = {};
  char install[kCaptionSize] = {};    // while the game is not installed
  char reinstall[kCaptionSize] = {};  // once it is
  char options[kCaptionSize] = {};
  char quit[kCaptionSize] = {};
};

// Reads the five texts from database (null: every caption empty) in the
// given column ("Local_Strings.English").
void ReadLauncherCaptions(DatabaseObject* database, const char* column, LauncherCaptions* out);

// Copies text into a caption buffer, cut to fit and always terminated.
void CopyCaption(char* caption, const char* text);
