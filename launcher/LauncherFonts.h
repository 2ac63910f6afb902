#pragma once
// The launcher's fonts: the title, the buttons' captions ("Trebuchet MS"
// bold in the original dialog) and the status line ("MS Sans Serif"), read
// once from the launcher's font folder. Until they are read, or when a file
// is missing, they draw nothing.
#include <string>

#include "launcher/CanvasFont.h"

struct LauncherFonts {
  CanvasFont title;
  CanvasFont caption;
  CanvasFont status;
};

inline constexpr const char* kTitleFont = "Trebuchet32Bold";
inline constexpr const char* kCaptionFont = "Trebuchet18Bold";
inline constexpr const char* kStatusFont = "MSSansSerif13";

const LauncherFonts& GetLauncherFonts();
// Reads the three fonts from folder (a path as named); false, with a log
// line for each, when one is missing.
bool LoadLauncherFonts(const std::string& folder);
