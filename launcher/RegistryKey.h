#pragma once
// The stand-in for the system registry that the launcher reads the game's
// install folder from. A key ("Software\Brimlox\Zandrel\1.00.000") is a
// text file below a root folder, at the key's path with its backslashes
// made folder separators; each line of the file is one string value,
// "Name=text" (the name before the first '='; names compare ignoring case,
// as the registry's do; a carriage return before the line feed is dropped;
// lines without '=' and lines starting with '#' are skipped).
//
// The installer writes the file; the launcher only reads it. The root is
// $XDG_CONFIG_HOME, else $HOME/.config (DefaultRegistryRoot), unless the
// program is told another one.
#include <string>

// The launcher's key and the value naming the game's install folder.
inline constexpr const char* kZandrelRegistryKey = "Software\\Brimlox\\Zandrel\\1.00.000";
inline constexpr const char* kGameDirValue = "Gamedir";

class RegistryKey {
public:
  // Opens the key for reading: false when its file cannot be read.
  bool Open(const std::string& root, const std::string& keyPath);
  bool IsOpen() const { return open_; }
  // The text of the value; false when the key is not open or has no such value.
  bool QueryString(const char* name, std::string* out) const;

  // The file that holds the key.
  static std::string KeyFile(const std::string& root, const std::string& keyPath);

private:
  bool open_ = false;
  std::string content_;
};

std::string DefaultRegistryRoot();

// The game's install folder from the launcher's key: false when the key does
// not open or has no "Gamedir" value (the game is not installed).
bool ReadGameDir(const std::string& registryRoot, std::string* out);
