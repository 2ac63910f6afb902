#include "launcher/RegistryKey.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "platform/FileContents.h"

namespace {

// A key file larger than this is not a key the installer wrote.
constexpr size_t kMaxKeyFileSize = 1 << 20;

}  // namespace

std::string RegistryKey::KeyFile(const std::string& root, const std::string& keyPath) {
  std::string file = root;
  if (!file.empty() && file.back() != '/') file += '/';
  for (char c : keyPath) file += c == '\\' ? '/' : c;
  return file;
}

bool RegistryKey::Open(const std::string& root, const std::string& keyPath) {
  open_ = false;
  content_.clear();
  if (root.empty()) return false;
  // Through the file layer: a pipe, a device or a folder is refused
  // without waiting, and a file larger than a key is refused unread.
  std::string why;
  if (!platform::ReadFileContents(KeyFile(root, keyPath).c_str(), kMaxKeyFileSize, &content_, &why)) return false;
  open_ = true;
  return true;
}

bool RegistryKey::QueryString(const char* name, std::string* out) const {
  if (!open_ || name == nullptr) return false;
  std::istringstream lines(content_);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(line.substr(0, eq).c_str(), name) != 0) continue;
    *out = line.substr(eq + 1);
    return true;
  }
  return false;
}

std::string DefaultRegistryRoot() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
  return "";
}

bool ReadGameDir(const std::string& registryRoot, std::string* out) {
  RegistryKey key;
  if (!key.Open(registryRoot, kZandrelRegistryKey)) return false;
  return key.QueryString(kGameDirValue, out);
}
