#pragma once
// Debug views of a scene: a short statistics print on a debug console, a
// text dump of every record, and a table of the animations' meshes with their
// face and vertex counts. The values shown are the records' fields as a
// scene file carries them.
class Dbg_Console;
class SceneData;

class SceneDump {
public:
  // The counts of textures, materials and meshes, the spline and the
  // table, then the textures' first frames and the meshes' centres. A
  // texture without frames is given the frame "Null.tga" (as the scene
  // writer does). Without a console the lines go to the log.
  static void PrintStatistics(SceneData& scene, Dbg_Console* console);
  // Writes every record as text into fileName. Returns 0, 1 (log line)
  // when the file cannot be created, 2 when it could not be written out.
  static int Dump(SceneData& scene, const char* fileName);
  // One tab-separated line per animation, level, module and count-table
  // row: the animation's name, the row's faces and vertices summed over the
  // module's items, and the item count. Results as Dump.
  static int DumpMeshTable(SceneData& scene, const char* fileName);
};
