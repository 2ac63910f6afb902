// The statistics print of a scene on a debug console.
#include <cstdarg>
#include <cstdio>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "scene/SceneData.h"
#include "tools/DumpFile.h"
#include "tools/SceneDump.h"

namespace {

// Lets the compiler check the arguments against the format.
void Print(Dbg_Console* console, const char* format, ...) __attribute__((format(printf, 2, 3)));

// vsnprintf cuts off lines longer than 4095 characters; without a console the line goes to the
// log.
void Print(Dbg_Console* console, const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (console)
    console->Write(line);
  else
    Log("%s", line);
}

}  // namespace

void SceneDump::PrintStatistics(SceneData& scene, Dbg_Console* console) {
  Print(console, "\n%i Textures \n", scene.GetTextureCount());
  Print(console, "%i Materials \n", scene.GetMaterialCount());
  Print(console, "%i Meshes \n", scene.GetMeshCount());

  const SceneSpline* spline = scene.GetSpline();
  // The spline counts as present only when it has points, and the table only when it has entries.
  if (spline && spline->pointCount > 0)
    Print(console, "1 Spline (length:%f)\n", spline->length);
  else
    Print(console, "0 Spline \n");

  if (scene.table && scene.table->entryCount > 0)
    Print(console, "1 SplineZone (Num markers:%d)\n", scene.table->entryCount);
  else
    Print(console, "0 SplineZone \n");

  Print(console, "\nTextures :\n");
  for (int32_t i = 0; i < scene.GetTextureCount(); ++i)
    Print(console, "(%i) %s \n", i, DumpText(scene.GetTexture(i)->FramePath(0)));

  Print(console, "\nMeshes :\n");
  for (int32_t i = 0; i < scene.GetMeshCount(); ++i) {
    const SceneMesh* mesh = scene.GetMesh(i);
    Print(console, "(%i) %s (%f,%f,%f)\n", i, DumpText(mesh->name), mesh->centre.x, mesh->centre.y,
          mesh->centre.z);
  }
}
