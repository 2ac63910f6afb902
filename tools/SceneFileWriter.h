#pragma once
// Writes a scene back to a scene file (".msh") through the chunk writer:
// one root chunk "Mesh export v1.0" holding the paths (when there are any),
// name lists, textures, materials, animations, placement sets, meshes,
// lights, actor samples, actor sectors, the spline (when it has points) and
// the table (when it has entries), in that order. A file written here reads
// back into the same scene.
//
// Before the file is touched the written bytes are read back with the
// scene-file reader; a scene that the reader would refuse (faces past
// their vertices, counts that run past a module's data, texts longer than a
// file may hold) is not written. The file itself is replaced only once it is
// complete.
class ChunkWriter;
class SceneData;

class SceneFileWriter {
public:
  // 0 when the file was written; 1 (log line) when it cannot be written;
  // ChunkReader::kDamaged (the reader's log line and one of its own) when the
  // scene would not read back. compress 1 writes the packed form.
  static int Save(SceneData& scene, const char* fileName, int compress);
  // The root chunk and everything in it, into an open writer.
  static void Write(SceneData& scene, ChunkWriter& writer);
};
