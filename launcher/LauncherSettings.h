#pragma once
// What the launcher is told when it starts.
#include <cstdint>
#include <string>

// The game program in its install folder, and the installer beside the
// launcher.
inline constexpr const char* kGameProgram = "GameZD";
inline constexpr const char* kSetupArgument = "-setupalone";
inline constexpr const char* kInstallerProgram = "Setup";

struct LauncherSettings {
  // Root folder of the registry stand-in (RegistryKey).
  std::string registryRoot;
  // The local settings database holding the captions, in the launcher's folder.
  std::string captionDatabase = "Local.bdb";
  // The folder of the launcher's fonts (made by tools/scripts/make_fonts.py).
  std::string fontFolder = "fonts";
  // The installer; empty: "Setup" in the launcher's folder.
  std::string installer;
  // The user's language (a Windows language id; UserDefaultLanguageId).
  uint32_t languageId = 0;
};
