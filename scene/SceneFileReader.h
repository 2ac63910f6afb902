#pragma once
// Reads a scene file (a chunk container) into a scene. The file is read into
// a fresh staging scene on the same block; only when the whole file reads
// cleanly does the staging content move into the target, so a refused file
// leaves the target as it was. Every count, length and index of the file is
// checked before it is used; a file that breaks the format is refused with
// one log line naming the file and the offset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ChunkReader.h"

class SceneData;
struct SceneAnimation;
struct SceneLod;
struct SceneMesh;
struct SceneModule;
template <class T>
class SceneList;
struct SceneProperty;

class SceneFileReader {
public:
  // Counted and raw texts hold at most this many bytes with their NUL.
  static constexpr uint32_t kMaxText = 1024;

  SceneFileReader(SceneData& target, int depth);
  ~SceneFileReader();
  SceneFileReader(const SceneFileReader&) = delete;
  SceneFileReader& operator=(const SceneFileReader&) = delete;

  // SceneData::Load's work: 0, the open error, or ChunkReader::kDamaged.
  // With data, the file is size bytes in memory and fileName its label.
  int Load(const char* fileName, const char* directory, int pathMode, const void* data = nullptr,
           size_t size = 0);

private:
  bool ReadRoot();
  bool ReadTopLevel(uint32_t id);
  bool ReadMeshes();
  bool ReadMesh(SceneMesh& mesh);
  bool ReadElements(SceneMesh& mesh);
  bool ReadTextures();
  bool ReadMaterials();
  bool ReadSpline();
  bool ReadActorSamples();
  bool ReadActorSectors();
  bool ReadLights();
  bool ReadAnimations();
  bool ReadAnimation(SceneAnimation& animation);
  bool ReadLevel(SceneLod& level);
  bool ReadModule(SceneModule& module);
  bool ReadCountTable(SceneModule& module, bool faces);
  bool ReadProperties(SceneList<SceneProperty>& list);
  bool ReadPlacementSets();
  bool ReadNameLists();
  bool ReadPaths();
  bool ReadTable();
  // After the last chunk: frame tables, placement sets, default marks.
  bool Finish();
  void Commit();

  // A count of elements of elemSize bytes that must follow in this chunk.
  bool Count(uint32_t* out, size_t elemSize, const char* what);
  // The current chunk's name; fails the read when it has none.
  const char* RequiredName(const char* what);
  // A count as Count reads it, then resize(count) for the room to hold it;
  // false when either fails.
  template <class Resize>
  bool SizedCount(uint32_t* out, size_t elemSize, const char* what, Resize resize);
  // A counted list of records, each a chunk: each record is appended to list
  // and readOne(record) called inside its chunk.
  template <class T, class ReadOne>
  bool ReadRecords(SceneList<T>& list, const char* what, ReadOne readOne);
  // A count and that many light indices; the first maxLights are kept.
  bool LightIndices(int32_t* lights, int32_t* lightCount, uint32_t maxLights, const char* what);
  bool CountedText(char* buffer);
  // n bytes of text (n at least 1) that must end with a NUL.
  bool TextBytes(char* buffer, size_t n);
  bool RawText(char* buffer);
  bool NoMemory();
  bool Ok() const { return !reader_.Failed(); }

  SceneData& target_;
  SceneData* staging_;
  ChunkReader reader_;
  int depth_;
  std::string textureDirectory_;
  uint32_t seen_[8] = {};  // top-level identifiers met, as bits (ids 0 to 255)
  size_t dataSize_ = 0;
  uint64_t tableBytes_ = 0;  // frame tables built so far
};
