/*
 * Keeps the three launcher fonts in one function-local static, created on first use, which
 * LoadLauncherFonts fills and GetLauncherFonts hands out read-only.
 */
#include "launcher/LauncherFonts.h"

namespace {

LauncherFonts& Fonts() {
  static LauncherFonts fonts;
  return fonts;
}

}  // namespace

const LauncherFonts& GetLauncherFonts() { return Fonts(); }

bool LoadLauncherFonts(const std::string& folder) {
  // Adds a '/' only when one is needed; an empty folder leaves the font names relative to the
  // current folder.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  LauncherFonts& f = Fonts();
  const bool title = f.title.Load(base + kTitleFont, 0);
  const bool caption = f.caption.Load(base + kCaptionFont, 0);
  const bool status = f.status.Load(base + kStatusFont, 0);
  return title && caption && status;
}
