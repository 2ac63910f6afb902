// The table of an animated scene's meshes: faces, vertices and items of every
// count-table row of every module.
#include "scene/SceneData.h"
#include "tools/DumpFile.h"
#include "tools/SceneDump.h"

int SceneDump::DumpMeshTable(SceneData& scene, const char* fileName) {
  DumpFile out;
  if (out.Open(fileName) != 0) return 1;
  out.Printf("name\tnum faces\tnum wedges\tnum elements\n");
  for (int32_t a = 0; a < scene.GetAnimationCount(); ++a) {
    const SceneAnimation* animation = scene.GetAnimation(a);
    for (int32_t l = 0; l < animation->LevelCount(); ++l) {
      const SceneLod* level = animation->Level(l);
      for (int32_t k = 0; k < level->ModuleCount(); ++k) {
        SceneModule& module = *level->Module(k);
        // Each row of a module's count table gives one output line, with faces and vertices summed
        // over all items and the item count repeated.
        const int32_t rows = module.WordsPerItem();
        const int32_t* faceCounts = rows > 0 ? module.FaceCounts() : nullptr;
        const int32_t* vertexCounts = rows > 0 ? module.VertexCounts() : nullptr;
        for (int32_t m = 0; m < rows; ++m) {
          // Summed in 64 bits: the counts come from a file.
          int64_t faces = 0;
          int64_t vertices = 0;
          for (int32_t item = 0; item < module.itemCount; ++item) {
            // Counts are stored row by row: with itemCount 3, row 1 item 2 is entry 1*3+2 = 5.
            const size_t at = static_cast<size_t>(m) * static_cast<size_t>(module.itemCount) + static_cast<size_t>(item);
            if (faceCounts) faces += faceCounts[at];
            if (vertexCounts) vertices += vertexCounts[at];
          }
          out.Printf("%s\t%lld\t%lld\t%d\n", DumpText(animation->name), static_cast<long long>(faces),
                     static_cast<long long>(vertices), module.itemCount);
        }
      }
    }
  }
  // Returns 1 when the file would not open, otherwise whatever Close reports.
  return out.Close();
}
