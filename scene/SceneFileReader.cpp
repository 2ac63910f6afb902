/*
 * Reads a chunked scene file into a staging SceneData and moves the result into the target scene
 * only once the whole file has been read and checked. Load opens the ChunkReader, ReadRoot hands
 * each known top-level section to its reader once, Finish resolves placement sets, derives spline
 * marks and reserves room in the target, and Commit then swaps or appends the staged lists into
 * it. All readers share the ChunkReader's error state: after a Fail, the loops that test Ok()
 * stop. Counts are bounded by the bytes left, frame tables by a per-load budget, and nesting by a
 * per-thread counter.
 */
#include "scene/SceneFileReader.h"

#include <cstring>
#include <string>

#include "core/ChunkFormat.h"
#include "core/Directory.h"
#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"

namespace {

// Records a list may be asked to hold; each one is at least a chunk in the
// file, so the bytes left bound the counts far more tightly.
constexpr uint32_t kMaxRecords = 1u << 24;
// This is the limit for counts of items smaller than a chunk, such as vertices, faces, bytes and
// indices; Count picks it whenever elemSize is below kMinChunkSize. It stays below INT32_MAX, so
// the int32_t casts after Count never turn negative.
constexpr uint32_t kMaxElements = 1u << 30;

// Frame tables are the one thing a file can make large out of little data (a
// module of many items over many frames). Legitimate files need a few times
// their own size; this is far above that.
constexpr uint64_t kTableBudgetFloor = uint64_t{64} << 20;
// The budget is the floor plus 32 bytes per byte of file data, summed over all modules of one
// load: a 1 MiB file may build 64 MiB + 32 MiB = 96 MiB of frame tables.
constexpr uint64_t kTableBudgetPerByte = 32;

// Source scenes loaded for placement sets under one top-level load: several
// sets naming their own file would otherwise load it exponentially often.
constexpr int kMaxNestedLoads = 256;
// Each depth-0 load resets it after its file opens, and each deeper load adds one. Because it is
// thread_local, loads on separate threads keep separate counts.
thread_local int gNestedLoads = 0;

// The record gets the block as its constructor argument. If the append fails, the record is
// deleted again and *out is left as it was, so only appended records reach *out.
template <class T>
bool AppendNew(MemoryBlock* block, SceneList<T>& list, T** out) {
  T* record = SceneNew<T>(block, block);
  if (!record || !list.Append(block, record)) {
    SceneDelete(block, record);
    return false;
  }
  *out = record;
  return true;
}

// Moves the source's records past the target's count into the target; the
// rest of the source is destroyed with it.
template <class T>
void MoveTail(MemoryBlock* block, SceneList<T>& target, SceneList<T>& source) {
  // The start index is the target's count before the loop. With 3 target textures and 5 staged
  // ones, staged records 3 and 4 move, and records 0 to 2 stay behind for the staging scene's
  // destructor. Append results go unchecked because Finish reserved the room.
  for (int32_t i = target.Count(); i < source.Count(); ++i) target.Append(block, source.Release(i));
}

template <class T>
bool ReserveTail(MemoryBlock* block, SceneList<T>& target, const SceneList<T>& source) {
  // Room is needed only when the source is longer, since the target ends with the larger of the
  // two counts. For example, target 2 and source 6 reserves 6; target 6 and source 2 reserves
  // nothing.
  return source.Count() <= target.Count() || target.Reserve(block, source.Count());
}

}  // namespace

int SceneData::Load(const char* fileName, const char* directory, int pathMode) {
  // Depth 0 marks a top-level load, which resets the nested-load counter.
  return LoadNested(fileName, directory, pathMode, 0);
}

int SceneData::LoadBuffer(const char* label, const void* data, size_t size, int pathMode) {
  // A null data pointer becomes this one byte with size 0, so the reader is always handed a
  // non-null buffer and reads an empty one.
  static const uint8_t kNothing = 0;
  SceneFileReader reader(*this, 0);
  return reader.Load(label, nullptr, pathMode, data ? data : &kNothing, data ? size : 0);
}

int SceneData::LoadNested(const char* fileName, const char* directory, int pathMode, int depth) {
  SceneFileReader reader(*this, depth);
  return reader.Load(fileName, directory, pathMode);
}

SceneFileReader::SceneFileReader(SceneData& target, int depth)
    : target_(target), staging_(nullptr), reader_(target.block), depth_(depth) {}

SceneFileReader::~SceneFileReader() {
  // Deleting the staging scene here frees whatever Commit did not move. On any failure it frees
  // everything read, so a failed load leaves the target's lists untouched.
  reader_.Close();
  SceneDelete(target_.block, staging_);
}

bool SceneFileReader::NoMemory() {
  // It returns false so callers can write return NoMemory(); the message goes through Fail like
  // any format error.
  reader_.Fail("out of memory");
  return false;
}

// Records of at least a chunk each get the tight kMaxRecords limit, and smaller elements get
// kMaxElements. The result is Ok(), so a read that recorded a failure returns false.
bool SceneFileReader::Count(uint32_t* out, size_t elemSize, const char* what) {
  *out = reader_.ReadCount(elemSize, elemSize >= kMinChunkSize ? kMaxRecords : kMaxElements, what);
  return Ok();
}

const char* SceneFileReader::RequiredName(const char* what) {
  const char* name = reader_.GetChunkName();
  // A missing name fails the load only while no error is recorded yet. Either way null is
  // returned, and callers skip the record.
  if (!name && Ok()) reader_.Fail("%s chunk %u has no name", what, reader_.GetChunkId());
  return name;
}

bool SceneFileReader::TextBytes(char* buffer, size_t n) {
  if (!reader_.ReadBytes(buffer, n)) return false;
  // Callers pass n from 1 to kMaxText, so n - 1 indexes the last byte read into the kMaxText
  // buffer. The text must end with its terminator, e.g. 4 bytes "abc\0".
  if (buffer[n - 1] != 0) {
    reader_.Fail("text is not NUL-terminated");
    return false;
  }
  return true;
}

bool SceneFileReader::CountedText(char* buffer) {
  uint32_t n = 0;
  if (!Count(&n, 1, "text bytes")) return false;
  // The count includes the terminator, so an empty text is 1 byte and zero is refused.
  if (n == 0 || n > kMaxText) {
    reader_.Fail("text of %u bytes (1 to %u allowed)", n, kMaxText);
    return false;
  }
  return TextBytes(buffer, n);
}

bool SceneFileReader::RawText(char* buffer) {
  // Here the length is a signed 32-bit value. Zero and negatives are refused before the cast to
  // uint32_t, so -1 cannot pass as 4294967295.
  const int32_t n = reader_.ReadI32();
  if (!Ok()) return false;
  if (n <= 0 || static_cast<uint32_t>(n) > kMaxText) {
    reader_.Fail("text of %d bytes (1 to %u allowed)", n, kMaxText);
    return false;
  }
  return TextBytes(buffer, static_cast<size_t>(n));
}

template <class Resize>
bool SceneFileReader::SizedCount(uint32_t* out, size_t elemSize, const char* what, Resize resize) {
  // The count fits int32_t because Count caps it at 2^30 or less. A resize that fails is reported
  // as out of memory.
  if (!Count(out, elemSize, what)) return false;
  if (!resize(static_cast<int32_t>(*out))) return NoMemory();
  return true;
}

template <class T, class ReadOne>
bool SceneFileReader::ReadRecords(SceneList<T>& list, const char* what, ReadOne readOne) {
  // Records come from the staging block. Each record is appended before its chunk is read, so a
  // record that fails half-way stays in the staging list and is destroyed with it; readOne reports
  // only through Ok().
  MemoryBlock* block = staging_->block;
  uint32_t n = 0;
  if (!SizedCount(&n, kMinChunkSize, what,
      [&](int32_t count) { return list.Reserve(block, count); })) return false;
  for (uint32_t i = 0; i < n && Ok(); ++i) {
    T* record = nullptr;
    if (!AppendNew(block, list, &record)) return NoMemory();
    reader_.EnterChunk();
    readOne(record);
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::LightIndices(int32_t* lights, int32_t* lightCount, uint32_t maxLights, const char* what) {
  uint32_t k = 0;
  if (!Count(&k, 4, what)) return false;
  // Every index is read so the reader passes the whole chunk, but only the first maxLights are
  // kept: 5 indices with room for 3 store 3 and set the count to 3.
  for (uint32_t j = 0; j < k; ++j) {
    const int32_t light = reader_.ReadI32();
    if (j < maxLights) lights[j] = light;
  }
  *lightCount = static_cast<int32_t>(k < maxLights ? k : maxLights);
  return true;
}

int SceneFileReader::Load(const char* fileName, const char* directory, int pathMode, const void* data,
                          size_t size) {
  MemoryBlock* block = target_.block;
  // The file name is stored before anything can fail, which is why a failed load still changes it.
  // If this copy fails, the load ends as damaged.
  if (!SceneReplaceText(block, &target_.fileName, fileName)) {
    Log("(%s) offset 0: out of memory\n", fileName ? fileName : "");
    return ChunkReader::kDamaged;
  }
  // A null name is stored as null, and the load returns 1 without opening anything.
  if (!fileName) {
    Log("() offset 0: no scene file name\n");
    return 1;
  }
  // Mode 2 puts the file's directory, with its drive or share removed, under the start directory;
  // other modes use the directory part as given.
  if (pathMode == 2) {
    textureDirectory_ = GetStartDirectory();
    textureDirectory_ += "/";
    textureDirectory_ += GetDirectoryPart(SkipPathRoot(fileName));
  } else {
    textureDirectory_ = GetDirectoryPart(fileName);
  }

  // Open's own error code is passed back unchanged. The checks after it run with the file open, so
  // their Fail messages carry the file and offset.
  const int opened = reader_.Open(fileName, directory, data, size);
  if (opened != 0) return opened;
  // A top-level load starts a new count of nested loads for this thread.
  if (depth_ == 0) gNestedLoads = 0;
  if (depth_ > PlacementSet::kMaxNesting) {
    reader_.Fail("placement sets nested more than %d deep", PlacementSet::kMaxNesting);
    return ChunkReader::kDamaged;
  }
  // Only nested loads count: the 256th is allowed and the 257th fails.
  if (depth_ > 0 && ++gNestedLoads > kMaxNestedLoads) {
    reader_.Fail("more than %d scenes loaded for placement sets", kMaxNestedLoads);
    return ChunkReader::kDamaged;
  }
  // This is taken before any chunk is read, so it is the whole payload. It scales the frame-table
  // budget and serves as the offset in Finish's log lines.
  dataSize_ = reader_.Remaining();
  staging_ = SceneNew<SceneData>(block, block);
  // The constructor allocates the spline, so a null spline is also a failed allocation.
  if (!staging_ || !staging_->spline) {
    NoMemory();
    return ChunkReader::kDamaged;
  }
  // ReadSpline consults the staging scene, so the target's skip flag is copied in; the depth
  // travels with it.
  staging_->skipSplineGeometry = target_.skipSplineGeometry;
  staging_->loadDepth_ = depth_;

  // Order matters here: the file is closed before Finish, and Commit runs only when Finish has
  // reserved all the room it needs.
  if (!ReadRoot()) return ChunkReader::kDamaged;
  reader_.Close();
  if (!Finish()) return ChunkReader::kDamaged;
  Commit();
  return 0;
}

bool SceneFileReader::ReadRoot() {
  // The root chunk encloses all sections. Each section's chunk is left even after a failure, which
  // keeps EnterChunk and LeaveChunk paired.
  reader_.EnterChunk();
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    const uint32_t id = reader_.GetChunkId();
    // The section reader's result is not needed here: its errors show up in Ok(), which ends the
    // loop.
    if (Ok()) ReadTopLevel(id);
    reader_.LeaveChunk();
  }
  reader_.LeaveChunk();
  return Ok();
}

bool SceneFileReader::ReadTopLevel(uint32_t id) {
  // Ids outside 1 to 11 and 240 are skipped without being marked as seen.
  const bool known = (id >= 1 && id <= 11) || id == 240;
  if (!known) return true;
  // seen_ is a bit set indexed by section id, at word id / 32 and bit id % 32: 240 is word 7 bit
  // 16, and 8 is word 0 bit 8. A section that appears twice fails.
  if (seen_[id / 32] & (1u << (id % 32))) {
    reader_.Fail("section %u appears twice", id);
    return false;
  }
  seen_[id / 32] |= 1u << (id % 32);
  switch (id) {
    case 1: return ReadMeshes();
    case 2: return ReadTextures();
    case 3: return ReadMaterials();
    case 4: return ReadSpline();
    case 5: return ReadActorSamples();
    case 6: return ReadActorSectors();
    case 7: return ReadLights();
    case 8: return ReadAnimations();
    case 9: return ReadPlacementSets();
    case 10: return ReadNameLists();
    case 11: return ReadPaths();
    case 240: return ReadTable();
    default: return true;
  }
}

// ---------------------------------------------------------------- meshes

bool SceneFileReader::ReadMeshes() {
  return ReadRecords(staging_->meshes, "meshes", [&](SceneMesh* mesh) {
    if (Ok()) ReadMesh(*mesh);
  });
}

bool SceneFileReader::ReadMesh(SceneMesh& mesh) {
  if (!mesh.SetName(reader_.GetChunkName())) return NoMemory();
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    switch (reader_.GetChunkId()) {
      // Centre, box minimum and box maximum are 12 bytes each, copied as they are; a later chunk
      // with the same id overwrites an earlier one.
      case 17: reader_.ReadBytes(&mesh.centre, 12); break;
      case 18: reader_.ReadBytes(&mesh.boxMin, 12); break;
      case 19: reader_.ReadBytes(&mesh.boxMax, 12); break;
      case 20: ReadElements(mesh); break;
      case 21: LightIndices(mesh.lights, &mesh.lightCount, SceneMesh::kMaxLights, "mesh light indices"); break;
      default: break;
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadElements(SceneMesh& mesh) {
  uint32_t e = 0;
  // Elements are chunks, so their count gets the tighter kMaxRecords limit.
  if (!Count(&e, kMinChunkSize, "elements")) return false;
  if (!mesh.SetElementCount(static_cast<int32_t>(e))) return NoMemory();
  for (uint32_t i = 0; i < e && Ok(); ++i) {
    SceneElement* element = mesh.Element(static_cast<int32_t>(i));
    reader_.EnterChunk();
    while (Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      switch (reader_.GetChunkId()) {
        case 36: element->SetNormals(true); break;
        case 35: element->materialIndex = reader_.ReadI32(); break;
        case 34: {
          uint32_t v = 0;
          // The vertex size is the element's stride, so Count's limit depends on it. The byte
          // count is computed in size_t: 1000 vertices of stride 32 read 32000 bytes.
          if (!SizedCount(&v, static_cast<size_t>(element->Stride()), "vertices",
              [&](int32_t count) { return element->SetVertexCount(count); })) break;
          reader_.ReadBytes(element->vertices, static_cast<size_t>(v) * static_cast<size_t>(element->Stride()));
          break;
        }
        case 33: {
          uint32_t f = 0;
          // Each face is 6 bytes holding three 2-byte vertex indices, so f faces fill the
          // faceCount * 3 entries checked below.
          if (!SizedCount(&f, 6, "faces", [&](int32_t count) { return element->SetFaceCount(count); })) break;
          reader_.ReadBytes(element->faces, static_cast<size_t>(f) * 6);
          break;
        }
        default: break;
      }
      reader_.LeaveChunk();
    }
    // Faces index the element's own vertices.
    for (int32_t k = 0; Ok() && k < element->faceCount * 3; ++k) {
      // The check runs once the whole element is read, so faces and vertices may come in either
      // order; with 4 vertices, only indices 0 to 3 pass.
      if (element->faces[k] >= element->vertexCount) {
        reader_.Fail("mesh \"%s\" element %u: face index %u of %d vertices", mesh.name ? mesh.name : "",
                     i, element->faces[k], element->vertexCount);
      }
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

// ---------------------------------------------------------------- textures, materials

bool SceneFileReader::ReadTextures() {
  // One kMaxText buffer serves every text of every texture; CountedText never writes more than
  // kMaxText bytes into it.
  char text[kMaxText];
  return ReadRecords(staging_->textures, "textures", [&](SceneTexture* texture) {
    const uint32_t id = reader_.GetChunkId();
    // A chunk with id 65 carries a name and a list of frame chunks. One with id 64 carries a
    // single text that becomes frame 0, with no name. Other ids leave the texture empty.
    if (id == 65) {
      if (!texture->SetName(reader_.GetChunkName())) NoMemory();
      uint32_t f = 0;
      // If the count read fails, f stays 0 and the frame loop does not run.
      if (Ok() && Count(&f, kMinChunkSize, "texture frames") && !texture->SetFrameCount(static_cast<int32_t>(f)))
        NoMemory();
      for (uint32_t j = 0; j < f && Ok(); ++j) {
        reader_.EnterChunk();
        while (Ok() && !reader_.AtEnd()) {
          reader_.EnterChunk();
          const uint32_t sub = reader_.GetChunkId();
          // Sub-chunk 69 joins the text to the texture directory, 67 uses it as it is, and 68 sets
          // flag 1. The && keeps CountedText from reading other sub-chunks.
          if ((sub == 69 || sub == 67) && CountedText(text)) {
            const bool set = sub == 69
                                 ? texture->SetFrame(static_cast<int32_t>(j), textureDirectory_.c_str(), text)
                                 : texture->SetFrame(static_cast<int32_t>(j), text);
            if (!set) NoMemory();
          } else if (sub == 68) {
            texture->SetFlag(1);
          }
          reader_.LeaveChunk();
        }
        reader_.LeaveChunk();
      }
    } else if (id == 64) {
      if (CountedText(text) && (!texture->SetFrameCount(1) || !texture->SetFrame(0, text))) NoMemory();
    }
  });
}

bool SceneFileReader::ReadMaterials() {
  return ReadRecords(staging_->materials, "materials", [&](SceneMaterial* material) {
    if (!material->SetName(reader_.GetChunkName())) NoMemory();
    while (Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      MaterialStage& first = material->stages[0];
      switch (reader_.GetChunkId()) {
        case 49: material->kind = reader_.ReadI32(); break;
        case 51:
          first.textureIndex = reader_.ReadI32();
          // Chunk 51 is a one-stage shortcut: stage 0 gets the texture index and operation 4, and
          // the stage count becomes 1.
          first.operation = 4;
          material->SetStageCount(1);
          break;
        case 52: {
          const int32_t flags = reader_.ReadI32();
          // Bit 0 is the U wrap and bit 1 the V wrap: flags 3 sets both, and flags 2 sets only V.
          first.wrapU = flags & 1;
          first.wrapV = (flags >> 1) & 1;
          break;
        }
        case 53: {
          uint32_t s = 0;
          if (!Count(&s, kMinChunkSize, "material stages")) break;
          // At most three stages are kept: with s = 5, stages 0 to 2 are filled, and chunks 3 and
          // 4 are only entered and left.
          material->SetStageCount(static_cast<int32_t>(s > 3 ? 3 : s));
          for (uint32_t j = 0; j < s && Ok(); ++j) {
            reader_.EnterChunk();
            MaterialStage* stage = material->Stage(static_cast<int32_t>(j));
            // Stages past the third are read over and dropped.
            while (stage && Ok() && !reader_.AtEnd()) {
              reader_.EnterChunk();
              switch (reader_.GetChunkId()) {
                case 145: stage->textureIndex = reader_.ReadI32(); break;
                case 146: {
                  const int32_t flags = reader_.ReadI32();
                  stage->wrapU = flags & 1;
                  stage->wrapV = (flags >> 1) & 1;
                  break;
                }
                case 147: {
                  // One word packs four bytes, lowest first: 0x01020304 gives colour arguments 4
                  // and 3, operation 2 and texture coordinate generation 1.
                  const uint32_t packed = reader_.ReadU32();
                  stage->colorArg1 = static_cast<int32_t>(packed & 0xFF);
                  stage->colorArg2 = static_cast<int32_t>((packed >> 8) & 0xFF);
                  stage->operation = static_cast<int32_t>((packed >> 16) & 0xFF);
                  stage->texCoordGen = static_cast<int32_t>(packed >> 24);
                  break;
                }
                default: break;
              }
              reader_.LeaveChunk();
            }
            reader_.LeaveChunk();
          }
          break;
        }
        default: break;
      }
      reader_.LeaveChunk();
    }
  });
}

// ---------------------------------------------------------------- spline

bool SceneFileReader::ReadSpline() {
  SceneSpline& spline = *staging_->spline;
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    const uint32_t id = reader_.GetChunkId();
    switch (id) {
      case 81: spline.length = reader_.ReadFloat(); break;
      // Chunks 84 to 89 each set the point count and fill the array CoefficientsOfChunk picks for
      // their id, with p points of 12 bytes each. When skipSplineGeometry is set, they are left
      // unread.
      case 84: case 85: case 86: case 87: case 88: case 89: {
        if (staging_->skipSplineGeometry) break;
        uint32_t p = 0;
        if (!SizedCount(&p, 12, "spline points",
            [&](int32_t count) { return spline.SetPointCount(count); })) break;
        reader_.ReadBytes(spline.CoefficientsOfChunk(id), static_cast<size_t>(p) * 12);
        break;
      }
      case 90: {
        uint32_t k = 0;
        // The mark count is set before the k floats are appended in file order.
        if (!SizedCount(&k, 4, "spline marks",
            [&](int32_t count) { return spline.SetMarkCount(count); })) break;
        for (uint32_t j = 0; j < k; ++j) spline.AppendMark(reader_.ReadFloat());
        break;
      }
      case 96: {
        uint32_t m = 0;
        if (!SizedCount(&m, kMinChunkSize, "spline markers",
            [&](int32_t count) { return spline.SetMarkerCount(count); })) break;
        for (uint32_t j = 0; j < m && Ok(); ++j) {
          reader_.EnterChunk();
          // Each marker chunk must be named, and its body starts with the position float.
          const char* name = RequiredName("spline marker");
          const float position = reader_.ReadFloat();
          if (Ok() && !spline.AppendMarker(position, name)) NoMemory();
          reader_.LeaveChunk();
        }
        break;
      }
      default: break;
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

// ---------------------------------------------------------------- actors, lights

bool SceneFileReader::ReadActorSamples() {
  // Unlike ReadRecords, this builds each sample with the chunk's name passed to its constructor,
  // and a chunk without a name adds no record.
  MemoryBlock* block = staging_->block;
  uint32_t n = 0;
  if (!Count(&n, kMinChunkSize, "actor samples")) return false;
  if (!staging_->actorSamples.Reserve(block, static_cast<int32_t>(n))) return NoMemory();
  for (uint32_t i = 0; i < n && Ok(); ++i) {
    reader_.EnterChunk();
    if (const char* name = RequiredName("actor sample")) {
      ActorSample* sample = SceneNew<ActorSample>(block, block, name);
      // A sample whose name is null is treated as out of memory and deleted.
      if (!sample || !sample->name || !staging_->actorSamples.Append(block, sample)) {
        SceneDelete(block, sample);
        NoMemory();
      }
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadActorSectors() {
  MemoryBlock* block = staging_->block;
  uint32_t n = 0;
  if (!Count(&n, kMinChunkSize, "actor sectors")) return false;
  if (!staging_->actorSectors.Reserve(block, static_cast<int32_t>(n))) return NoMemory();
  for (uint32_t i = 0; i < n && Ok(); ++i) {
    reader_.EnterChunk();
    ActorSector* sector = nullptr;
    if (const char* name = RequiredName("actor sector")) {
      sector = SceneNew<ActorSector>(block, block, name);
      if (!sector || !sector->name || !staging_->actorSectors.Append(block, sector)) {
        SceneDelete(block, sector);
        sector = nullptr;
        NoMemory();
      }
    }
    // When no sector could be made, its sub-chunks are not read.
    while (sector && Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      switch (reader_.GetChunkId()) {
        case 97: reader_.ReadBytes(&sector->position, 12); break;
        case 98: sector->value = reader_.ReadFloat(); break;
        case 99: {
          uint32_t k = 0;
          if (!SizedCount(&k, kMinChunkSize, "sector objects",
              [&](int32_t count) { return sector->SetObjectCount(count); })) break;
          for (uint32_t j = 0; j < k && Ok(); ++j) {
            reader_.EnterChunk();
            SectorObject* object = nullptr;
            if (const char* name = RequiredName("sector object")) {
              // Each named object is added with its index j. An unnamed one is not added, and its
              // sub-chunks are not read.
              object = sector->AddObject(static_cast<int32_t>(j), name);
              if (!object) NoMemory();
            }
            while (object && Ok() && !reader_.AtEnd()) {
              reader_.EnterChunk();
              switch (reader_.GetChunkId()) {
                case 113: object->intValue = reader_.ReadI32(); break;
                case 114: reader_.ReadBytes(&object->position, 12); break;
                case 115: object->floatValue = reader_.ReadFloat(); break;
                default: break;
              }
              reader_.LeaveChunk();
            }
            reader_.LeaveChunk();
          }
          break;
        }
        default: break;
      }
      reader_.LeaveChunk();
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadLights() {
  uint32_t n = 0;
  if (!Count(&n, kMinChunkSize, "lights")) return false;
  // SetLightCount either gives n fresh lights or fails, so GetLight(i) below is non-null for every
  // i < n. n is capped at 2^24, well inside int32_t.
  if (!staging_->SetLightCount(static_cast<int32_t>(n))) return NoMemory();
  for (uint32_t i = 0; i < n && Ok(); ++i) {
    SceneLight* light = staging_->GetLight(static_cast<int32_t>(i));
    reader_.EnterChunk();
    if (!light->SetName(reader_.GetChunkName())) NoMemory();
    while (Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      switch (reader_.GetChunkId()) {
        case 161: light->type = reader_.ReadI32(); break;
        case 162: reader_.ReadBytes(&light->position, 12); break;
        case 163: reader_.ReadBytes(&light->direction, 12); break;
        case 164: reader_.ReadBytes(&light->ambient, 12); break;
        case 165: reader_.ReadBytes(&light->diffuse, 12); break;
        case 166: reader_.ReadBytes(&light->specular, 12); break;
        default: break;
      }
      reader_.LeaveChunk();
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

// ---------------------------------------------------------------- animations

bool SceneFileReader::ReadAnimations() {
  return ReadRecords(staging_->animations, "animations", [&](SceneAnimation* animation) {
    if (Ok()) ReadAnimation(*animation);
  });
}

bool SceneFileReader::ReadProperties(SceneList<SceneProperty>& list) {
  MemoryBlock* block = staging_->block;
  uint32_t k = 0;
  if (!Count(&k, kMinChunkSize, "properties")) return false;
  // The property list is sized to k first, and each property is filled in place by index.
  if (!SetPropertyCount(block, list, static_cast<int32_t>(k))) return NoMemory();
  char text[kMaxText];
  for (uint32_t j = 0; j < k && Ok(); ++j) {
    SceneProperty* property = list.At(static_cast<int32_t>(j));
    reader_.EnterChunk();
    const char* name = RequiredName("property");
    if (name && !property->SetName(name)) NoMemory();
    if (Ok()) {
      // The chunk id picks the value type: 225 is an int, 226 a float, and 224 a text with a
      // signed length prefix read by RawText. Other ids keep only the name.
      switch (reader_.GetChunkId()) {
        case 225: property->SetInt(reader_.ReadI32()); break;
        case 226: property->SetFloat(reader_.ReadFloat()); break;
        case 224:
          if (RawText(text) && !property->SetText(text)) NoMemory();
          break;
        default: break;
      }
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadAnimation(SceneAnimation& animation) {
  if (!animation.SetName(reader_.GetChunkName())) return NoMemory();
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    switch (reader_.GetChunkId()) {
      case 180:
        // Chunk 180's payload is only its name, which is taken as the second name when present.
        if (const char* second = reader_.GetChunkName())
          if (!animation.SetSecondName(second)) NoMemory();
        break;
      case 179: animation.duration = reader_.ReadFloat(); break;
      case 178: ReadProperties(animation.properties); break;
      case 177: {
        uint32_t levels = 0;
        // Levels are sized first, then each level chunk is read into its slot by index.
        if (!SizedCount(&levels, kMinChunkSize, "levels",
            [&](int32_t count) { return animation.SetLevelCount(count); })) break;
        for (uint32_t l = 0; l < levels && Ok(); ++l) {
          reader_.EnterChunk();
          if (Ok()) ReadLevel(*animation.Level(static_cast<int32_t>(l)));
          reader_.LeaveChunk();
        }
        break;
      }
      default: break;
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadLevel(SceneLod& level) {
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    switch (reader_.GetChunkId()) {
      case 193: level.intValue = reader_.ReadI32(); break;
      case 194: level.frameRate = reader_.ReadFloat(); break;
      case 195:
        // Chunk 195 holds the box as two 12-byte vectors, minimum then maximum.
        reader_.ReadBytes(&level.boxMin, 12);
        reader_.ReadBytes(&level.boxMax, 12);
        break;
      case 196: {
        uint32_t f = 0;
        // Frames are 12 bytes each and are read in one block.
        if (!SizedCount(&f, 12, "frame vectors",
            [&](int32_t count) { return level.SetFrameCount(count); })) break;
        reader_.ReadBytes(level.frames, static_cast<size_t>(f) * 12);
        break;
      }
      case 197: {
        uint32_t q = 0;
        if (!SizedCount(&q, kMinChunkSize, "modules",
            [&](int32_t count) { return level.SetModuleCount(count); })) break;
        for (uint32_t m = 0; m < q && Ok(); ++m) {
          reader_.EnterChunk();
          if (Ok()) ReadModule(*level.Module(static_cast<int32_t>(m)));
          reader_.LeaveChunk();
        }
        break;
      }
      default: break;
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

bool SceneFileReader::ReadCountTable(SceneModule& module, bool faces) {
  // itemCount x words-per-item ints, frame-major, into the front of the
  // table (a table has at least that many rows).
  const uint64_t ints = static_cast<uint64_t>(module.itemCount) * static_cast<uint64_t>(module.WordsPerItem());
  // The product is 64-bit and is compared with the bytes left divided by 4, so no multiply can
  // overflow: 10 items of 3 words need 30 ints, or 120 bytes.
  if (ints > reader_.Remaining() / 4) {
    reader_.Fail("module \"%s\": %llu counts do not fit in the chunk", module.name ? module.name : "",
                 static_cast<unsigned long long>(ints));
    return false;
  }
  // The same routine fills the face counts for chunk 211 and the vertex counts for chunk 210.
  int32_t* table = faces ? module.FaceCounts() : module.VertexCounts();
  if (!table) return NoMemory();
  return reader_.ReadBytes(table, static_cast<size_t>(ints) * 4);
}

bool SceneFileReader::ReadModule(SceneModule& module) {
  if (!module.SetName(reader_.GetChunkName())) return NoMemory();
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    switch (reader_.GetChunkId()) {
      case 214: {
        // After SetKind, the chunk must hold 64 bytes for each of matrixCount matrices, checked in
        // 64 bits: 100 matrices need 6400 bytes left.
        if (!module.SetKind(SceneModule::kMatrices)) {
          NoMemory();
          break;
        }
        const uint64_t bytes = static_cast<uint64_t>(module.matrixCount) * 64;
        if (bytes > reader_.Remaining()) {
          reader_.Fail("module \"%s\": %d matrices do not fit in the chunk", module.name ? module.name : "",
                       module.matrixCount);
          break;
        }
        for (int32_t f = 0; f < module.matrixCount; ++f) reader_.ReadBytes(module.matrices[f].m, 64);
        break;
      }
      case 213: {
        uint32_t c = 0;
        if (!SizedCount(&c, 6, "module faces",
            [&](int32_t count) { return module.SetFaceCount(count); })) break;
        reader_.ReadBytes(module.faces, static_cast<size_t>(c) * 6);
        break;
      }
      case 212: {
        uint32_t b = 0;
        if (!SizedCount(&b, 1, "module vertex bytes",
            [&](int32_t count) { return module.SetVertexByteCount(count); })) break;
        reader_.ReadBytes(module.vertexData, b);
        break;
      }
      case 209: {
        uint32_t t = 0;
        if (!SizedCount(&t, kMinChunkSize, "module items",
            [&](int32_t count) { return module.SetItemCount(count); })) break;
        // itemMaterials and itemLayouts are sized by SetItemCount(t), so j stays in range.
        for (uint32_t j = 0; j < t && Ok(); ++j) {
          reader_.EnterChunk();
          while (Ok() && !reader_.AtEnd()) {
            reader_.EnterChunk();
            switch (reader_.GetChunkId()) {
              case 35: module.itemMaterials[j] = reader_.ReadI32(); break;
              case 37: module.itemLayouts[j] = reader_.ReadI32(); break;
              default: break;
            }
            reader_.LeaveChunk();
          }
          reader_.LeaveChunk();
        }
        // Items make the module frame-based unless chunk 214 already made it a matrix module.
        if (module.kind != SceneModule::kMatrices) module.kind = SceneModule::kFrames;
        break;
      }
      case 211: ReadCountTable(module, true); break;
      case 210: ReadCountTable(module, false); break;
      case 215: LightIndices(module.lights, &module.lightCount, SceneModule::kMaxLights, "module light indices"); break;
      default: break;
    }
    reader_.LeaveChunk();
  }
  if (!Ok()) return false;
  // The module is complete: its frame tables, within the budget, with its
  // counts checked against its data and its faces against its items'
  // vertices.
  tableBytes_ += module.FrameTableBytes();
  // tableBytes_, just added to, sums every module of this load, so the budget bounds the total: in
  // a 1 MiB file, two modules of 60 MiB each fail at the second.
  const uint64_t budget = kTableBudgetFloor + kTableBudgetPerByte * static_cast<uint64_t>(dataSize_);
  if (tableBytes_ > budget) {
    reader_.Fail("module \"%s\": frame tables of %d items over %d frames exceed the limit",
                 module.name ? module.name : "", module.itemCount, module.TableRows());
  } else if (!module.BuildFrameTables()) {
    reader_.Fail("module \"%s\": face or vertex counts run past its data",
                 module.name ? module.name : "");
  } else if (!module.FaceIndicesValid()) {
    reader_.Fail("module \"%s\": a face indexes past its item's vertices",
                 module.name ? module.name : "");
  }
  return Ok();
}

// ---------------------------------------------------------------- placements, names, paths, table

bool SceneFileReader::ReadPlacementSets() {
  return ReadRecords(staging_->placementSets, "placement sets", [&](PlacementSet* set) {
    // The placement set's chunk name is its source name and is required.
    const char* source = RequiredName("placement set");
    if (source && !set->SetSourceName(source)) NoMemory();
    while (Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      switch (reader_.GetChunkId()) {
        case 18: {
          uint32_t r = 0;
          // Each reference chunk must be named, and the names are added in file order.
          if (!Count(&r, kMinChunkSize, "placement references")) break;
          for (uint32_t j = 0; j < r && Ok(); ++j) {
            reader_.EnterChunk();
            if (const char* name = RequiredName("placement reference"))
              if (!set->AddReference(name)) NoMemory();
            reader_.LeaveChunk();
          }
          break;
        }
        case 17: {
          uint32_t t = 0;
          if (!Count(&t, kMinChunkSize, "placements")) break;
          for (uint32_t j = 0; j < t && Ok(); ++j) {
            // The placement is added before its chunk is entered; on failure the loop ends without
            // entering it.
            Placement* placement = set->AddPlacement();
            if (!placement) {
              NoMemory();
              break;
            }
            reader_.EnterChunk();
            while (Ok() && !reader_.AtEnd()) {
              reader_.EnterChunk();
              switch (reader_.GetChunkId()) {
                case 33:
                  reader_.ReadBytes(placement->matrix.m, 64);
                  placement->kind = Placement::kMatrix;
                  break;
                case 34: {
                  const int32_t x = reader_.ReadI32();
                  const int32_t y = reader_.ReadI32();
                  const int32_t z = reader_.ReadI32();
                  if (!Ok()) break;
                  // All three dimensions must be positive and are multiplied in 64 bits: 2 x 3 x 4
                  // is 24 points and needs 288 bytes left, while any zero or negative side fails.
                  const uint64_t points = x > 0 && y > 0 && z > 0
                                              ? static_cast<uint64_t>(x) * static_cast<uint64_t>(y) * static_cast<uint64_t>(z)
                                              : 0;
                  if (points == 0 || points > reader_.Remaining() / 12) {
                    reader_.Fail("vector grid of %d x %d x %d points", x, y, z);
                    break;
                  }
                  if (!placement->grid.SetSize(x, y, z)) {
                    NoMemory();
                    break;
                  }
                  reader_.ReadBytes(placement->grid.points, static_cast<size_t>(points) * 12);
                  placement->kind = Placement::kGrid;
                  break;
                }
                // The grid minimum and maximum are stored whatever the placement's kind.
                case 36: reader_.ReadBytes(&placement->grid.minimum, 12); break;
                case 37: reader_.ReadBytes(&placement->grid.maximum, 12); break;
                case 35: placement->referenceIndex = reader_.ReadI32(); break;
                default: break;
              }
              reader_.LeaveChunk();
            }
            reader_.LeaveChunk();
          }
          break;
        }
        default: break;
      }
      reader_.LeaveChunk();
    }
  });
}

bool SceneFileReader::ReadNameLists() {
  return ReadRecords(staging_->nameLists, "name lists", [&](NameList* list) {
    const char* name = RequiredName("name list");
    uint32_t k = 0;
    if (name && (!list->SetName(name))) NoMemory();
    // The list is sized to k names before each named name chunk is added; a failed count leaves k
    // at 0.
    if (Ok() && Count(&k, kMinChunkSize, "names") && !list->SetCount(static_cast<int32_t>(k))) NoMemory();
    for (uint32_t j = 0; j < k && Ok(); ++j) {
      reader_.EnterChunk();
      if (const char* entry = RequiredName("name"))
        if (!list->Add(entry)) NoMemory();
      reader_.LeaveChunk();
    }
  });
}

bool SceneFileReader::ReadPaths() {
  return ReadRecords(staging_->paths, "paths", [&](ScenePath* path) {
    if (!path->SetName(reader_.GetChunkName())) NoMemory();
    while (Ok() && !reader_.AtEnd()) {
      reader_.EnterChunk();
      switch (reader_.GetChunkId()) {
        // Chunk 68 supplies the path's second name through its chunk name.
        case 68:
          if (const char* second = reader_.GetChunkName())
            if (!path->SetSecondName(second)) NoMemory();
          break;
        case 65: path->intValue = reader_.ReadI32(); break;
        case 66: {
          uint32_t p = 0;
          if (!SizedCount(&p, 12, "path points",
              [&](int32_t count) { return path->SetPointCount(count); })) break;
          reader_.ReadBytes(path->points, static_cast<size_t>(p) * 12);
          break;
        }
        case 67: ReadProperties(path->properties); break;
        default: break;
      }
      reader_.LeaveChunk();
    }
  });
}

bool SceneFileReader::ReadTable() {
  MemoryBlock* block = staging_->block;
  while (Ok() && !reader_.AtEnd()) {
    reader_.EnterChunk();
    const uint32_t id = reader_.GetChunkId();
    // A first-list chunk replaces any table read before it and is sized to count entries of 4
    // bytes each.
    if (id == 241) {
      uint32_t count = 0;
      if (Count(&count, 4, "table entries")) {
        SceneDelete(block, staging_->table);
        staging_->table = SceneNew<SceneTable>(block, block);
        if (!staging_->table || !staging_->table->SetEntryCount(static_cast<int32_t>(count)))
          NoMemory();
        else
          reader_.ReadBytes(staging_->table->firstList, static_cast<size_t>(count) * 4);
      }
    } else if (id == 242) {
      uint32_t count = 0;
      // The second list needs the first list and may have at most as many entries: with a first
      // list of 10, a second of 12 fails, while a second of 8 fills the front 8 of secondList.
      if (!staging_->table) {
        reader_.Fail("table's second list before its first");
      } else if (Count(&count, 4, "table entries")) {
        if (count > static_cast<uint32_t>(staging_->table->entryCount))
          reader_.Fail("table's second list of %u entries, the first has %d", count,
                       staging_->table->entryCount);
        else
          reader_.ReadBytes(staging_->table->secondList, static_cast<size_t>(count) * 4);
      }
    }
    reader_.LeaveChunk();
  }
  return Ok();
}

// ---------------------------------------------------------------- after the last chunk

bool SceneFileReader::Finish() {
  SceneData& scene = *staging_;
  const char* label = target_.fileName;
  const size_t dataSize = dataSize_;
  // Placement sets resolve against the staged scene and the texture directory. Any failure is
  // logged as out of memory at the data's end and abandons the load.
  for (int32_t i = 0; i < scene.placementSets.Count(); ++i) {
    if (!scene.placementSets.At(i)->Resolve(scene, textureDirectory_.c_str())) {
      Log("(%s) offset %zu: out of memory placing the objects of \"%s\"\n", label, dataSize,
          scene.placementSets.At(i)->sourceName);
      return false;
    }
  }
  SceneSpline& spline = *scene.spline;
  // A spline with positive length but no marks from the file gets one mark per mesh, the x of its
  // centre, in mesh order: 3 meshes give 3 marks.
  if (spline.length > 0.0f && spline.markCount == 0) {
    for (int32_t i = 0; i < scene.GetMeshCount(); ++i) {
      if (!spline.AppendMark(scene.GetMesh(i)->centre.x)) {
        Log("(%s) offset %zu: out of memory\n", label, dataSize_);
        return false;
      }
    }
  }
  // Room for the records that move into the target, so the move cannot fail.
  MemoryBlock* block = target_.block;
  // Bit 8 of word 0 is section 8. When the file had animations, they replace the target's list;
  // otherwise every staged animation is appended, so room for both counts is reserved.
  const bool replaceAnimations = seen_[0] & (1u << 8);
  const bool roomy =
      ReserveTail(block, target_.textures, scene.textures) &&
      ReserveTail(block, target_.materials, scene.materials) &&
      ReserveTail(block, target_.nameLists, scene.nameLists) &&
      ReserveTail(block, target_.paths, scene.paths) &&
      (replaceAnimations ||
       target_.animations.Reserve(block, target_.animations.Count() + scene.animations.Count()));
  // Failing here leaves the target untouched apart from its file name.
  if (!roomy) {
    Log("(%s) offset %zu: out of memory\n", label, dataSize_);
    return false;
  }
  return true;
}

void SceneFileReader::Commit() {
  SceneData& scene = *staging_;
  MemoryBlock* block = target_.block;
  auto seen = [this](uint32_t id) { return (seen_[id / 32] & (1u << (id % 32))) != 0; };
  // Clearing then swapping hands the target the staged list and leaves an empty list in staging.
  auto replace = [block](auto& target, auto& source) {
    target.Clear(block);
    target.Swap(source);
  };
  // Sections the file lacked leave the target's lists as they were.
  if (seen(1)) replace(target_.meshes, scene.meshes);
  if (seen(5)) replace(target_.actorSamples, scene.actorSamples);
  if (seen(6)) replace(target_.actorSectors, scene.actorSectors);
  if (seen(7)) replace(target_.lights, scene.lights);
  if (seen(9)) replace(target_.placementSets, scene.placementSets);
  // Animations: the file's list replaces the old one; without one, the
  // objects placed by placement sets join the old list.
  if (seen(8)) {
    replace(target_.animations, scene.animations);
  } else {
    // Release hands each staged animation to the target; Finish already reserved room for these
    // appends.
    for (int32_t i = 0; i < scene.animations.Count(); ++i)
      target_.animations.Append(block, scene.animations.Release(i));
  }
  // Textures, materials, name lists and paths keep the records they have and
  // gain the file's records past their count.
  MoveTail(block, target_.textures, scene.textures);
  MoveTail(block, target_.materials, scene.materials);
  MoveTail(block, target_.nameLists, scene.nameLists);
  MoveTail(block, target_.paths, scene.paths);
  // The spline is taken only when the file had a spline section.
  if (seen(4)) target_.spline->TakeFrom(*scene.spline);
  if (seen(240)) {
    SceneDelete(block, target_.table);
    // The table changes owner, and clearing the staging pointer keeps the staging scene's
    // destructor from deleting it.
    target_.table = scene.table;
    scene.table = nullptr;
  }
}
