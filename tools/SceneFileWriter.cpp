/*
 * Serialises a scene as nested chunks through a ChunkWriter. One root chunk holds the sections in
 * a fixed order, each a list chunk that opens with an entry count and closes with an end marker;
 * its entries are chunks with an id, an optional name and raw bytes. Writer holds only the output
 * and walks the scene's lists, so the ids and the order of writes make up the file format. Save
 * writes the whole scene twice: first into a probe whose buffer is loaded back into a throwaway
 * SceneData, and only when that load succeeds into the real file, compressed as asked. Writing is
 * not read-only: a frameless texture gains a frame on the first pass.
 */
#include "tools/SceneFileWriter.h"

#include <cstring>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "scene/SceneData.h"

namespace {

// Names the reader requires are written as "" when a record has none.
const char* Required(const char* name) { return name ? name : ""; }

// The part of a path after its last '/' or '\'.
const char* WithoutDirectory(const char* path) {
  const char* base = path;
  // Each separator moves the start past it, so "maps/a.tga" gives "a.tga" and a path ending in a
  // separator gives an empty name; the result points into the same string.
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

class Writer {
public:
  explicit Writer(ChunkWriter& out) : out_(out) {}

  void Scene(SceneData& scene);

private:
  // Values are written as their bytes in memory: 4 per int or float and 12 per vector.
  void Raw(const void* data, size_t n) { out_.WriteBytes(data, n); }
  void Int(int32_t v) { Raw(&v, 4); }
  void Float(float v) { Raw(&v, 4); }
  void Vec(const Vector3& v) { Raw(&v, 12); }
  // IntChunk, FloatChunk and VecChunk each wrap a single value in a chunk of its own.
  void IntChunk(uint32_t id, int32_t v) {
    out_.BeginChunk(id);
    Int(v);
    out_.EndChunk();
  }
  void FloatChunk(uint32_t id, float v) {
    out_.BeginChunk(id);
    Float(v);
    out_.EndChunk();
  }
  void VecChunk(uint32_t id, const Vector3& v) {
    out_.BeginChunk(id);
    Vec(v);
    out_.EndChunk();
  }
  void Empty(uint32_t id, const char* name) {
    // A chunk without payload, carrying only its id and name; it serves for flags and for name
    // entries.
    out_.BeginChunk(id, name);
    out_.EndChunk();
  }
  // A chunk opening with a count of entries; EndList closes it after them.
  void BeginList(uint32_t id, int32_t count, const char* name = nullptr) {
    out_.BeginChunk(id, name);
    out_.WriteInt(count);
  }
  void EndList() {
    out_.WriteEnd();
    out_.EndChunk();
  }
  // A chunk holding a count, count x size bytes and an end.
  void Block(uint32_t id, int32_t count, const void* data, size_t size) {
    // The bytes are count x size: 10 faces of 6 bytes give 60 bytes after the count.
    BeginList(id, count);
    if (count > 0 && data) Raw(data, static_cast<size_t>(count) * size);
    EndList();
  }

  void Properties(uint32_t id, const SceneList<SceneProperty>& list);
  void Paths(SceneData& scene);
  void NameLists(SceneData& scene);
  void Textures(SceneData& scene);
  void Materials(SceneData& scene);
  void Animations(SceneData& scene);
  void Level(const SceneLod& level);
  void Module(SceneModule& module);
  void PlacementSets(SceneData& scene);
  void Meshes(SceneData& scene);
  void ElementVertices(const SceneElement& element);
  void Lights(SceneData& scene);
  void ActorSamples(SceneData& scene);
  void ActorSectors(SceneData& scene);
  void Spline(SceneData& scene);
  void Table(SceneData& scene);

  ChunkWriter& out_;
};

void Writer::Scene(SceneData& scene) {
  // The sections below run in the order the file stores them. Paths is skipped when empty, Spline
  // and Table when absent, and the others are always written, whether empty or not.
  out_.BeginChunk(0, "Mesh export v1.0");
  Paths(scene);
  NameLists(scene);
  Textures(scene);
  Materials(scene);
  Animations(scene);
  PlacementSets(scene);
  Meshes(scene);
  Lights(scene);
  ActorSamples(scene);
  ActorSectors(scene);
  Spline(scene);
  Table(scene);
  out_.EndChunk();
}

// Properties with a value; one without (never set) has nothing to write.
void Writer::Properties(uint32_t id, const SceneList<SceneProperty>& list) {
  int32_t count = 0;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.At(i)->kind != SceneProperty::kUnset) ++count;
  // The counting pass makes the list's count equal to the chunks written; a list holding only
  // unset properties writes no chunk at all.
  if (count == 0) return;
  BeginList(id, count);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const SceneProperty* p = list.At(i);
    switch (p->kind) {
      case SceneProperty::kInt:
        out_.BeginChunk(225, Required(p->name));
        Int(p->intValue);
        out_.EndChunk();
        break;
      case SceneProperty::kFloat:
        out_.BeginChunk(226, Required(p->name));
        Float(p->floatValue);
        out_.EndChunk();
        break;
      case SceneProperty::kText: {
        const char* text = p->text ? p->text : "";
        // The text chunk holds its length including the terminator, then the bytes: "ab" writes 3,
        // then 'a', 'b' and 0. A null text is written as an empty string of length 1.
        const int32_t n = static_cast<int32_t>(std::strlen(text) + 1);
        out_.BeginChunk(224, Required(p->name));
        Int(n);
        Raw(text, static_cast<size_t>(n));
        out_.EndChunk();
        break;
      }
      default: break;
    }
  }
  EndList();
}

void Writer::Paths(SceneData& scene) {
  if (scene.paths.Count() == 0) return;
  BeginList(11, scene.paths.Count());
  for (int32_t i = 0; i < scene.paths.Count(); ++i) {
    const ScenePath* path = scene.paths.At(i);
    // Each path holds its second name in 68, its integer in 65, its points of 12 bytes in 66 and
    // its properties in 67.
    out_.BeginChunk(64, path->name);
    Empty(68, path->secondName);
    IntChunk(65, path->intValue);
    Block(66, path->pointCount, path->points, 12);
    Properties(67, path->properties);
    out_.EndChunk();
  }
  EndList();
}

void Writer::NameLists(SceneData& scene) {
  BeginList(10, scene.nameLists.Count());
  for (int32_t i = 0; i < scene.nameLists.Count(); ++i) {
    const NameList* list = scene.nameLists.At(i);
    BeginList(48, list->count, Required(list->name));
    // The names are empty chunks 49, one per entry, with a null name written as "".
    for (int32_t j = 0; j < list->count; ++j) Empty(49, Required(list->Name(j)));
    EndList();
  }
  EndList();
}

void Writer::Textures(SceneData& scene) {
  BeginList(2, scene.textures.Count());
  for (int32_t i = 0; i < scene.textures.Count(); ++i) {
    SceneTexture* texture = scene.textures.At(i);
    // A texture without frames is written, and from now on held, with the
    // one frame "Null.tga".
    texture->FrameName(0);
    // frameCount is read after the FrameName(0) call above, so the list's count includes any frame
    // that call adds.
    BeginList(65, texture->frameCount, texture->name);
    for (int32_t f = 0; f < texture->frameCount; ++f) {
      const char* frame = texture->FrameName(f);
      // Only the file name is kept; any directory is stripped.
      const char* file = frame ? WithoutDirectory(frame) : "Null.tga";
      out_.BeginChunk(66);
      // The name goes as a byte block with its terminator, so "a.tga" has a count of 6.
      Block(69, static_cast<int32_t>(std::strlen(file) + 1), file, 1);
      // The cube flag is repeated in each frame's chunk as an empty chunk 68.
      if (texture->flag) Empty(68, nullptr);
      out_.EndChunk();
    }
    EndList();
  }
  EndList();
}

void Writer::Materials(SceneData& scene) {
  BeginList(3, scene.materials.Count());
  for (int32_t i = 0; i < scene.materials.Count(); ++i) {
    const SceneMaterial* material = scene.materials.At(i);
    out_.BeginChunk(48, material->name);
    IntChunk(49, material->kind);
    BeginList(53, material->stageCount);
    for (int32_t s = 0; s < material->stageCount; ++s) {
      const MaterialStage& stage = material->stages[s];
      out_.BeginChunk(144);
      IntChunk(145, stage.textureIndex);
      // Bit 0 holds wrapU and bit 1 holds wrapV, so wrapping in both directions gives 3.
      IntChunk(146, (stage.wrapU & 1) | ((stage.wrapV & 1) << 1));
      // Four fields packed one per byte, low to high: colorArg1, colorArg2, operation and
      // texCoordGen, each cut to 8 bits; the values 2, 1, 4 and 0 pack to 0x00040102.
      const uint32_t packed = (static_cast<uint32_t>(stage.colorArg1) & 0xFF) |
                              (static_cast<uint32_t>(stage.colorArg2) & 0xFF) << 8 |
                              (static_cast<uint32_t>(stage.operation) & 0xFF) << 16 |
                              (static_cast<uint32_t>(stage.texCoordGen) & 0xFF) << 24;
      IntChunk(147, static_cast<int32_t>(packed));
      out_.EndChunk();
    }
    EndList();
    out_.EndChunk();
  }
  EndList();
}

void Writer::Animations(SceneData& scene) {
  BeginList(8, scene.animations.Count());
  for (int32_t i = 0; i < scene.animations.Count(); ++i) {
    const SceneAnimation* animation = scene.animations.At(i);
    out_.BeginChunk(176, animation->name);
    // Then come 179 for the duration, 178 for the properties (left out when none is set) and 177
    // for the levels.
    Empty(180, animation->secondName);
    FloatChunk(179, animation->duration);
    Properties(178, animation->properties);
    BeginList(177, animation->LevelCount());
    for (int32_t l = 0; l < animation->LevelCount(); ++l) Level(*animation->Level(l));
    EndList();
    out_.EndChunk();
  }
  EndList();
}

void Writer::Level(const SceneLod& level) {
  out_.BeginChunk(192);
  // A level holds its key in 193, its frame rate in 194, its box as min then max in 195, its frame
  // positions in 196 and its modules in 197.
  IntChunk(193, level.intValue);
  FloatChunk(194, level.frameRate);
  out_.BeginChunk(195);
  Vec(level.boxMin);
  Vec(level.boxMax);
  out_.EndChunk();
  Block(196, level.frameCount, level.frames, 12);
  BeginList(197, level.ModuleCount());
  for (int32_t m = 0; m < level.ModuleCount(); ++m) Module(*level.Module(m));
  EndList();
  out_.EndChunk();
}

void Writer::Module(SceneModule& module) {
  out_.BeginChunk(208, module.name);
  if (module.kind == SceneModule::kMatrices) {
    // One 64-byte matrix per frame, with no count in the chunk; a frame without a matrix is
    // written as the identity, which is also how the dump shows it.
    out_.BeginChunk(214);
    for (int32_t f = 0; f < module.frameCount; ++f) {
      const Matrix4* matrix = module.Matrix(f);
      const Matrix4 identity;
      Raw((matrix ? matrix : &identity)->m, 64);
    }
    out_.EndChunk();
  }
  // A missing array is written with a count of 0 rather than its stored count.
  Block(213, module.faces ? module.faceCount : 0, module.faces, 6);
  // The vertex data is a byte block, so its count is in bytes, not vertices.
  Block(212, module.vertexData ? module.vertexByteCount : 0, module.vertexData, 1);
  BeginList(209, module.itemCount);
  for (int32_t item = 0; item < module.itemCount; ++item) {
    out_.BeginChunk(32);
    // Each item holds its material index in 35 and its layout flags in 37.
    IntChunk(35, module.itemMaterials[item]);
    IntChunk(37, module.itemLayouts[item]);
    out_.EndChunk();
  }
  EndList();
  // itemCount x words-per-item counts, frame-major: the front of the tables.
  const size_t words = static_cast<size_t>(module.itemCount) * static_cast<size_t>(module.WordsPerItem());
  const int32_t* faceCounts = module.FaceCounts();
  const int32_t* vertexCounts = module.VertexCounts();
  out_.BeginChunk(211);
  // The tables go out raw with no count: with 3 items and 2 words per item, that is 6 entries, or
  // 24 bytes per chunk. A missing table leaves its chunk empty.
  if (faceCounts && words) Raw(faceCounts, words * 4);
  out_.EndChunk();
  out_.BeginChunk(210);
  if (vertexCounts && words) Raw(vertexCounts, words * 4);
  out_.EndChunk();
  // Module lights are written only when there are any.
  if (module.lightCount > 0) Block(215, module.lightCount, module.lights, 4);
  out_.EndChunk();
}

void Writer::PlacementSets(SceneData& scene) {
  BeginList(9, scene.placementSets.Count());
  for (int32_t i = 0; i < scene.placementSets.Count(); ++i) {
    const PlacementSet* set = scene.placementSets.At(i);
    // A set is named after its sourceName; 18 lists its reference names and 17 its placements.
    out_.BeginChunk(16, Required(set->sourceName));
    BeginList(18, set->references.Count());
    for (int32_t r = 0; r < set->references.Count(); ++r) Empty(48, Required(set->references.At(r)->name));
    EndList();
    BeginList(17, set->placements.Count());
    for (int32_t p = 0; p < set->placements.Count(); ++p) {
      const Placement* placement = set->placements.At(p);
      out_.BeginChunk(32);
      // A matrix placement writes chunk 33. A grid with points writes 34 with its three sizes and
      // its points, then 36 and 37 for its minimum and maximum. Any other placement, or a grid
      // without points, writes only the reference index.
      if (placement->kind == Placement::kMatrix) {
        out_.BeginChunk(33);
        Raw(placement->matrix.m, 64);
        out_.EndChunk();
      } else if (placement->kind == Placement::kGrid && placement->grid.PointCount() > 0) {
        const VectorGrid& grid = placement->grid;
        out_.BeginChunk(34);
        Int(grid.nx);
        Int(grid.ny);
        Int(grid.nz);
        Raw(grid.points, static_cast<size_t>(grid.PointCount()) * 12);
        out_.EndChunk();
        VecChunk(36, grid.minimum);
        VecChunk(37, grid.maximum);
      }
      IntChunk(35, placement->referenceIndex);
      out_.EndChunk();
    }
    EndList();
    out_.EndChunk();
  }
  EndList();
}

void Writer::Meshes(SceneData& scene) {
  BeginList(1, scene.meshes.Count());
  for (int32_t i = 0; i < scene.meshes.Count(); ++i) {
    const SceneMesh* mesh = scene.meshes.At(i);
    out_.BeginChunk(16, mesh->name);
    // Each mesh holds its centre in 17, its box in 18 and 19, its lights in 21 when it has any,
    // and its elements in 20.
    VecChunk(17, mesh->centre);
    VecChunk(18, mesh->boxMin);
    VecChunk(19, mesh->boxMax);
    if (mesh->lightCount > 0) Block(21, mesh->lightCount, mesh->lights, 4);
    BeginList(20, mesh->ElementCount());
    for (int32_t e = 0; e < mesh->ElementCount(); ++e) {
      const SceneElement* element = mesh->Element(e);
      out_.BeginChunk(32);
      // The normals flag comes first: it sets the stride of the vertices.
      if (element->HasNormals()) Empty(36, nullptr);
      IntChunk(35, element->materialIndex);
      ElementVertices(*element);
      // Faces go out as 6-byte triples; a null faces array is written with no faces.
      Block(33, element->faces ? element->faceCount : 0, element->faces, 6);
      out_.EndChunk();
    }
    EndList();
    out_.EndChunk();
  }
  EndList();
}

// A file holds an element's vertices as position, [normal,] colour and
// texture coordinates. An element built with another layout has its
// vertices completed: an opaque white colour, texture coordinates (0, 0).
void Writer::ElementVertices(const SceneElement& element) {
  const int32_t count = element.vertices ? element.vertexCount : 0;
  const int32_t fileLayout = kVertexTexCoords | kVertexColor | (element.HasNormals() ? kVertexNormal : 0);
  // Only an element already laid out as the file expects is copied in one piece.
  if (element.layout == fileLayout) {
    Block(34, count, element.vertices, static_cast<size_t>(element.Stride()));
    return;
  }
  const int32_t layout = element.layout;
  // These offsets repeat ColourOffset and TexCoordOffset and must stay equal to them. For a layout
  // with a normal and texture coordinates, the colour slot is 24 and the texture coordinates are
  // also at 24, since there is no colour.
  const int32_t colourAt = layout & kVertexNormal ? 24 : 12;
  const int32_t texAt = colourAt + (layout & kVertexColor ? 4 : 0);
  BeginList(34, count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* v = element.Vertex(i);
    Raw(v, 12);
    if (layout & kVertexNormal) Raw(v + 12, 12);
    const uint32_t white = 0xFFFFFFFFu;
    // A missing component is taken from the defaults, so every written vertex has the file's size.
    Raw(layout & kVertexColor ? v + colourAt : reinterpret_cast<const uint8_t*>(&white), 4);
    const float none[2] = {0.0f, 0.0f};
    Raw(layout & kVertexTexCoords ? v + texAt : reinterpret_cast<const uint8_t*>(none), 8);
  }
  EndList();
}

void Writer::Lights(SceneData& scene) {
  BeginList(7, scene.lights.Count());
  for (int32_t i = 0; i < scene.lights.Count(); ++i) {
    const SceneLight* light = scene.lights.At(i);
    out_.BeginChunk(160, light->name);
    IntChunk(161, light->type);
    // The position is written only for types 1 and 2 and the direction only for types 2 and 3;
    // ambient, diffuse and specular are written for every light.
    if (light->type == 1 || light->type == 2) VecChunk(162, light->position);
    if (light->type == 2 || light->type == 3) VecChunk(163, light->direction);
    VecChunk(164, light->ambient);
    VecChunk(165, light->diffuse);
    VecChunk(166, light->specular);
    out_.EndChunk();
  }
  EndList();
}

void Writer::ActorSamples(SceneData& scene) {
  BeginList(5, scene.actorSamples.Count());
  // An object's sample index counts in this list's order.
  for (int32_t i = 0; i < scene.actorSamples.Count(); ++i) Empty(128, Required(scene.actorSamples.At(i)->name));
  EndList();
}

void Writer::ActorSectors(SceneData& scene) {
  BeginList(6, scene.actorSectors.Count());
  for (int32_t i = 0; i < scene.actorSectors.Count(); ++i) {
    const ActorSector* sector = scene.actorSectors.At(i);
    out_.BeginChunk(96, Required(sector->name));
    VecChunk(97, sector->position);
    // The radius is left out when it is zero or negative.
    if (sector->value > 0.0f) FloatChunk(98, sector->value);
    BeginList(99, sector->ObjectCount());
    for (int32_t j = 0; j < sector->ObjectCount(); ++j) {
      const SectorObject* object = sector->Object(j);
      out_.BeginChunk(112, Required(object->name));
      // Each object holds its sample index in 113, its position in 114 and its radius in 115.
      IntChunk(113, object->intValue);
      VecChunk(114, object->position);
      FloatChunk(115, object->floatValue);
      out_.EndChunk();
    }
    EndList();
    out_.EndChunk();
  }
  EndList();
}

void Writer::Spline(SceneData& scene) {
  const SceneSpline* spline = scene.spline;
  // Written only when there is at least one point, the same condition the dump uses.
  if (!spline || spline->pointCount < 1) return;
  out_.BeginChunk(4);
  FloatChunk(81, spline->length);
  // The marks go as 4-byte entries, and each marker becomes a chunk 224 named after it that holds
  // its position.
  if (spline->markCount > 0) Block(90, spline->markCount, spline->marks, 4);
  if (spline->markerCount > 0) {
    BeginList(96, spline->markerCount);
    for (int32_t i = 0; i < spline->markerCount; ++i) {
      out_.BeginChunk(224, Required(spline->markers[i].name));
      Float(spline->markers[i].position);
      out_.EndChunk();
    }
    EndList();
  }
  // Six coefficient blocks of pointCount 12-byte entries each, in this fixed order.
  for (uint32_t id : {84u, 86u, 88u, 85u, 87u, 89u})
    Block(id, spline->pointCount, spline->CoefficientsOfChunk(id), 12);
  out_.EndChunk();
}

void Writer::Table(SceneData& scene) {
  const SceneTable* table = scene.table;
  // No table, or one without entries, writes nothing; otherwise its two lists go into 241 and 242
  // as 4-byte entries.
  if (!table || table->entryCount <= 0) return;
  out_.BeginChunk(240);
  Block(241, table->entryCount, table->firstList, 4);
  Block(242, table->entryCount, table->secondList, 4);
  out_.EndChunk();
}

}  // namespace

void SceneFileWriter::Write(SceneData& scene, ChunkWriter& writer) {
  // Writes into whatever writer it is given, so Save can run it on the probe and on the real file
  // alike.
  Writer(writer).Scene(scene);
}

int SceneFileWriter::Save(SceneData& scene, const char* fileName, int compress) {
  // The result is 0 when written; 1 for no name, a probe failure, an open failure or a close
  // failure; and ChunkReader::kDamaged when the bytes would not load back.
  if (!fileName || !*fileName) {
    Log("SceneFileWriter: no file name\n");
    return 1;
  }
  // The bytes the file will hold, read back first.
  {
    // The probe writer has no memory block, and its bytes are read back below through GetBuffer.
    ChunkWriter probe(nullptr);
    probe.Open(fileName, 0, 1);
    Write(scene, probe);
    if (probe.Failed()) {
      probe.Close();
      Log("(%s) scene not written: the chunk writer failed\n", fileName);
      return 1;
    }
    SceneData check(nullptr);
    // A SceneData without a block loads the probe's bytes and goes away at the end of this scope.
    const int read = check.LoadBuffer(fileName, probe.GetBuffer(), probe.GetSize(), 1);
    // The probe is closed only after the load, since the load reads its buffer.
    probe.Close();
    if (read != 0) {
      Log("(%s) scene not written: the scene-file reader would refuse it\n", fileName);
      return ChunkReader::kDamaged;
    }
  }
  // Only now is the real writer opened, on the scene's block, with the compression asked for.
  ChunkWriter writer(scene.block);
  if (writer.Open(fileName, compress, 0) != 0) {
    Log("(%s) scene not written: the file cannot be created\n", fileName);
    return 1;
  }
  Write(scene, writer);
  if (writer.Close() != 0) {
    Log("(%s) scene not written\n", fileName);
    return 1;
  }
  return 0;
}
