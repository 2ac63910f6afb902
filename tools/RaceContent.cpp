/*
 * Shared helpers of the content recipes: making a file's folders, writing TGA pictures, and
 * MakeAll, which adds up the failure counts of every recipe group.
 */
#include "tools/RaceContent.h"

#include <filesystem>
#include <system_error>

#include "render/picture/TgaPicture.h"

namespace race_content {

bool MakeFolders(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no folder to make, which counts as success.
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error;
}

bool WritePicture(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!MakeFolders(path)) return false;
  TgaPicture picture;
  return picture.SaveBottomUp(path.c_str(), 0, pixels, width, height, 0);
}

int MakeAll(const std::string& dataFolder) {
  // Every group runs even after another fails, though the language leaves their order open.
  return MakePictures(dataFolder) + MakeSounds(dataFolder) + MakeWorlds(dataFolder) + MakeBlocks(dataFolder) +
         MakeHorses(dataFolder);
}

}  // namespace race_content
