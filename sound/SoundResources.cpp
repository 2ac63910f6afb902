/*
 * Keeps a process-wide list of built-in sounds, scanned in registration order and matched on name
 * and type without regard to letter case.
 */
#include "sound/SoundResources.h"

#include <string>
#include <vector>

#include "platform/PathResolver.h"

namespace {

struct SoundResource {
  std::string name;
  std::string type;
  const void* data;
  size_t size;
};

// A function-local static, so the list exists before any start-up registration, whatever the order
// of static initialisation.
std::vector<SoundResource>& Resources() {
  static std::vector<SoundResource> list;
  return list;
}

}  // namespace

bool RegisterSoundResource(const char* name, const char* type, const void* data, size_t size) {
  if (!name || !*name || !type || !data) return false;
  Resources().push_back({name, type, data, size});
  return true;
}

void ClearSoundResources() { Resources().clear(); }

bool FindSoundResource(const char* name, const char* type, const void** data, size_t* size) {
  if (!name || !type) return false;
  // Linear scan: among duplicate entries the one registered first wins, and on a miss data and
  // size are left untouched.
  for (const SoundResource& r : Resources()) {
    if (platform::NamesEqualIgnoreCase(r.name.c_str(), name) &&
        platform::NamesEqualIgnoreCase(r.type.c_str(), type)) {
      *data = r.data;
      *size = r.size;
      return true;
    }
  }
  return false;
}
