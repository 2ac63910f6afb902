#pragma once
// The sample race content, generated from the recipes in RaceContent*.cpp:
// for every sample course its world scene (ground, track and rails along the
// course spline, advertising boards, a stand with flags), the sky with its
// cloud layers, the start car, start gates, hurdles, distance markers, fault
// flag and camera vehicle, the horse, rider, sulky and wheel meshes of the
// three disciplines with every gait animation the horse set looks for, the
// horses' shadow blobs, the debug mesh, the textures (horse and rider layers,
// numbers, effects, clouds) and the race sounds as short generated waves.
//
// Everything is written below dataFolder under the names the race view
// loads; the course splines are read from dataFolder/msh/hippo/splines. The
// same recipes give the same bytes.
#include <cstdint>
#include <string>

namespace race_content {

// 0 when everything was written; otherwise the number of files that could
// not be (each with a line on stderr).
int MakeAll(const std::string& dataFolder);

// Checks what MakeAll reads (the course splines) before anything is written:
// 0 when every input can be read; otherwise the number that cannot, each
// named on stderr with the reason, and a line saying where they belong.
int CheckInputs(const std::string& dataFolder);

int MakeWorlds(const std::string& dataFolder);
int MakeBlocks(const std::string& dataFolder);
int MakeHorses(const std::string& dataFolder);
int MakePictures(const std::string& dataFolder);
int MakeSounds(const std::string& dataFolder);

// Creates the folders of path's directory part; false when one cannot be made.
bool MakeFolders(const std::string& path);
// Writes a bottom-up 32-bit picture through a temporary file.
bool WritePicture(const std::string& path, const uint32_t* pixels, int width, int height);

// The sample courses: spline file and the world that shows it.
struct Course {
  const char* world;
  const char* spline;
};
extern const Course kCourses[];
extern const int kCourseCount;

}  // namespace race_content
