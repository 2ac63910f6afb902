/*
 * Stores an animated module as items, each with a material and a vertex layout, and as frames. All
 * frames' face and vertex data are joined into two arrays, in frame order and then item order.
 * Per-frame count tables, with rows of itemCount entries, give each item's face and vertex counts
 * in each frame. AddFrameFromMesh appends one frame's geometry and counts. BuildFrameTables then
 * walks the counts and turns them into per-frame pointer rows into the joined data, so it has to
 * run again after the data or counts change. ReleaseSourceGeometry drops the vertex bytes and
 * pointer arrays but keeps the counts.
 */
#include "scene/SceneModule.h"

#include <cstring>

#include "scene/SceneAlloc.h"
#include "scene/SceneList.h"
#include "scene/SceneMesh.h"

namespace {

// A zeroed copy of count elements of size bytes, or null (and ok false) when
// memory runs out. A count of 0 gives null with ok true.
void* CopyArray(MemoryBlock* block, const void* source, size_t count, size_t size, bool* ok) {
  // A null source or a zero count gives null and leaves ok as it was, so only a failed allocation
  // makes the caller's ok false.
  if (count == 0 || !source) return nullptr;
  void* p = SceneAllocArray(block, count, size);
  if (!p) {
    *ok = false;
    return nullptr;
  }
  std::memcpy(p, source, count * size);
  return p;
}

}  // namespace

SceneModule::~SceneModule() {
  FreeFrameTables();
  SceneFree(block, faceCounts);
  SceneFree(block, vertexCounts);
  SceneFree(block, itemMaterials);
  SceneFree(block, itemLayouts);
  SceneFree(block, faces);
  SceneFree(block, vertexData);
  SceneFree(block, matrices);
  SceneFree(block, name);
}

// frameTableCount is reset to zero, so FaceIndicesValid and ReleaseSourceGeometry walk no rows
// after this.
void SceneModule::FreeFrameTables() {
  SceneFree(block, frames);
  SceneFree(block, facePointers);
  SceneFree(block, vertexPointers);
  frames = nullptr;
  facePointers = nullptr;
  vertexPointers = nullptr;
  frameTableCount = 0;
}

bool SceneModule::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

bool SceneModule::SetKind(int32_t value) {
  // One default-built matrix per frame is allocated, and only when there are frames and no
  // matrices yet. A later change to the frame count does not resize them.
  if (value == kMatrices && frameCount > 0 && !matrices) {
    matrices = static_cast<Matrix4*>(
        SceneAllocArray(block, static_cast<size_t>(frameCount), sizeof(Matrix4)));
    if (!matrices) return false;
    for (int32_t i = 0; i < frameCount; ++i) matrices[i] = Matrix4();
    matrixCount = frameCount;
  }
  kind = value;
  return true;
}

// Both arrays are allocated before either old one is freed, so a failed call leaves the module as
// it was.
bool SceneModule::SetItemCount(int32_t count) {
  if (count < 0) return false;
  int32_t* materials = nullptr;
  int32_t* layouts = nullptr;
  if (count > 0) {
    materials = static_cast<int32_t*>(SceneAllocArray(block, static_cast<size_t>(count), 4));
    layouts = static_cast<int32_t*>(SceneAllocArray(block, static_cast<size_t>(count), 4));
    if (!materials || !layouts) {
      SceneFree(block, materials);
      SceneFree(block, layouts);
      return false;
    }
    // New items default to layout 3, which is texture coordinates and colour, a 24-byte stride.
    for (int32_t i = 0; i < count; ++i) layouts[i] = kVertexTexCoords | kVertexColor;
  }
  SceneFree(block, itemMaterials);
  SceneFree(block, itemLayouts);
  itemMaterials = materials;
  itemLayouts = layouts;
  itemCount = count;
  // The count tables are dropped because each row is itemCount wide; they are rebuilt later by
  // EnsureCountTables.
  SceneFree(block, faceCounts);
  SceneFree(block, vertexCounts);
  faceCounts = vertexCounts = nullptr;
  tableRows_ = 0;
  return true;
}

bool SceneModule::SetFaceCount(int32_t count) {
  if (count < 0) return false;
  uint16_t* fresh = nullptr;
  if (count > 0 && !(fresh = static_cast<uint16_t*>(
                         SceneAllocArray(block, static_cast<size_t>(count), 6))))
    return false;
  SceneFree(block, faces);
  faces = fresh;
  faceCount = count;
  return true;
}

// This counts raw bytes, not vertices, because every item has its own stride.
bool SceneModule::SetVertexByteCount(int32_t count) {
  if (count < 0) return false;
  uint8_t* fresh = nullptr;
  if (count > 0 && !(fresh = static_cast<uint8_t*>(SceneAlloc(block, static_cast<size_t>(count)))))
    return false;
  SceneFree(block, vertexData);
  vertexData = fresh;
  vertexByteCount = count;
  return true;
}

// An item out of range gives 0.
int32_t SceneModule::ItemStride(int32_t item) const {
  return item >= 0 && item < itemCount ? VertexStride(itemLayouts[item]) : 0;
}

// Tables grow to exactly rows and never shrink, and existing rows are copied over. For example, 2
// rows of 3 items grown to 5 rows allocates 15 entries each and copies the first 6. With no items,
// one entry is still allocated so the pointers are non-null.
bool SceneModule::EnsureCountTables(int32_t rows) {
  if (faceCounts && rows <= tableRows_) return true;
  const int32_t keep = faceCounts ? tableRows_ : 0;
  const int32_t newRows = rows > keep ? rows : keep;
  const size_t entries = static_cast<size_t>(newRows) * static_cast<size_t>(itemCount);
  int32_t* f = static_cast<int32_t*>(SceneAllocArray(block, entries ? entries : 1, 4));
  int32_t* v = static_cast<int32_t*>(SceneAllocArray(block, entries ? entries : 1, 4));
  if (!f || !v) {
    SceneFree(block, f);
    SceneFree(block, v);
    return false;
  }
  const size_t kept = static_cast<size_t>(keep) * static_cast<size_t>(itemCount);
  if (kept) {
    std::memcpy(f, faceCounts, kept * 4);
    std::memcpy(v, vertexCounts, kept * 4);
  }
  SceneFree(block, faceCounts);
  SceneFree(block, vertexCounts);
  faceCounts = f;
  vertexCounts = v;
  tableRows_ = newRows;
  // Frame rows built earlier point into the count tables: move them to the
  // new ones so they never read the freed tables.
  if (frames) {
    // Only rows that existed in the old tables are re-pointed; rows beyond keep have no frame that
    // points into them.
    for (int32_t row = 0; row < frameTableCount && row < keep; ++row) {
      const size_t at = static_cast<size_t>(row) * static_cast<size_t>(itemCount);
      frames[row].faceCounts = faceCounts + at;
      frames[row].vertexCounts = vertexCounts + at;
    }
  }
  return true;
}

// This makes sure the tables cover TableRows() before handing them out, and returns null when the
// memory for that fails.
int32_t* SceneModule::FaceCounts() { return EnsureCountTables(TableRows()) ? faceCounts : nullptr; }

int32_t* SceneModule::VertexCounts() {
  return EnsureCountTables(TableRows()) ? vertexCounts : nullptr;
}

// Negative row counts count as zero. For example, with 4 rows, 3 items and 8-byte pointers, the
// item slots add 12 × 24 = 288 bytes on top of the 4 frame records.
uint64_t SceneModule::FrameTableBytes() const {
  const uint64_t rows = static_cast<uint64_t>(TableRows() > 0 ? TableRows() : 0);
  const uint64_t items = static_cast<uint64_t>(itemCount);
  return rows * sizeof(ModuleFrame) + rows * items * (2 * sizeof(void*) + 2 * sizeof(int32_t));
}

// Any old tables are freed first, and no rows means success with no tables. For every row, each
// item's pointers are placed at running offsets, and its counts must be non-negative and fit
// inside the data; otherwise everything built is freed and the call fails.
bool SceneModule::BuildFrameTables() {
  FreeFrameTables();
  const int32_t rows = TableRows();
  if (rows <= 0) return true;
  if (!EnsureCountTables(rows)) return false;
  const size_t entries = static_cast<size_t>(rows) * static_cast<size_t>(itemCount);
  frames = static_cast<ModuleFrame*>(
      SceneAllocArray(block, static_cast<size_t>(rows), sizeof(ModuleFrame)));
  facePointers = static_cast<uint16_t**>(SceneAllocArray(block, entries ? entries : 1, sizeof(void*)));
  vertexPointers = static_cast<uint8_t**>(SceneAllocArray(block, entries ? entries : 1, sizeof(void*)));
  if (!frames || !facePointers || !vertexPointers) {
    FreeFrameTables();
    return false;
  }
  // The offsets run on across frames: the data is every frame's items in
  // order.
  uint64_t vertexOffset = 0;
  uint64_t faceIndex = 0;
  for (int32_t f = 0; f < rows; ++f) {
    const size_t row = static_cast<size_t>(f) * static_cast<size_t>(itemCount);
    ModuleFrame& frame = frames[f];
    frame.itemCount = itemCount;
    frame.facePointers = facePointers + row;
    frame.vertexPointers = vertexPointers + row;
    frame.faceCounts = faceCounts + row;
    frame.vertexCounts = vertexCounts + row;
    for (int32_t item = 0; item < itemCount; ++item) {
      const int32_t fc = faceCounts[row + item];
      const int32_t vc = vertexCounts[row + item];
      if (fc < 0 || vc < 0) {
        FreeFrameTables();
        return false;
      }
      // For example, with strides 24 and 36 and vertex counts 4 and 2 in frame 0, item 0 starts at
      // byte 0, item 1 at byte 96, and frame 1 at byte 168.
      const uint64_t vertexBytes = static_cast<uint64_t>(vc) * static_cast<uint64_t>(ItemStride(item));
      if (vertexOffset + vertexBytes > static_cast<uint64_t>(vertexByteCount) ||
          faceIndex + static_cast<uint64_t>(fc) > static_cast<uint64_t>(faceCount)) {
        FreeFrameTables();
        return false;
      }
      // With no vertex or face array, the pointer stays null instead of being an offset into
      // nothing.
      frame.vertexPointers[item] = vertexData ? vertexData + vertexOffset : nullptr;
      // faceIndex counts whole faces, so the pointer moves by three uint16 values per face: two
      // faces before an item put it at faces + 6.
      frame.facePointers[item] = faces ? faces + 3 * faceIndex : nullptr;
      vertexOffset += vertexBytes;
      faceIndex += static_cast<uint64_t>(fc);
    }
  }
  // The row count is set only after every row passes, so a failed build leaves zero rows.
  frameTableCount = rows;
  return true;
}

// Every face index of every item in every frame must be below that item's vertex count in the same
// frame. Rows with null face pointers, as ReleaseSourceGeometry leaves them, are skipped, and with
// no tables the result is true.
bool SceneModule::FaceIndicesValid() const {
  for (int32_t f = 0; f < frameTableCount; ++f) {
    const ModuleFrame& frame = frames[f];
    if (!frame.facePointers) continue;
    for (int32_t item = 0; item < frame.itemCount; ++item) {
      const uint16_t* face = frame.facePointers[item];
      const int32_t indices = frame.faceCounts[item] * 3;
      for (int32_t k = 0; face && k < indices; ++k)
        if (face[k] >= frame.vertexCounts[item]) return false;
    }
  }
  return true;
}

// The first frame defines the items, one per element. In later frames each element must claim a
// different item that has the same material and the same normal flag. If any element finds none,
// the call fails with the module unchanged. Items that no element claims get no geometry in this
// frame, and their count entries are not written here.
bool SceneModule::AddFrameFromMesh(const SceneMesh& mesh) {
  const int32_t elements = mesh.ElementCount();
  const bool first = frameCount == 0;
  // Which item each element's geometry goes to, and which element fills
  // each item (-1: none this frame).
  int32_t* itemOfElement = static_cast<int32_t*>(
      SceneAllocArray(block, static_cast<size_t>(elements > 0 ? elements : 1), 4));
  if (!itemOfElement) return false;
  bool fits = true;
  if (first) {
    for (int32_t e = 0; e < elements; ++e) itemOfElement[e] = e;
  } else {
    for (int32_t e = 0; e < elements && fits; ++e) {
      const SceneElement* element = mesh.Element(e);
      // Only the normal bit is compared below, so 7 and 3 just stand for with and without normals.
      const int32_t layout = element->HasNormals() ? 7 : 3;
      itemOfElement[e] = -1;
      for (int32_t item = 0; item < itemCount; ++item) {
        bool taken = false;
        // Items already claimed by earlier elements are skipped. So with two items of material 5
        // and two elements of material 5, element 0 takes item 0 and element 1 takes item 1.
        for (int32_t k = 0; k < e; ++k) taken = taken || itemOfElement[k] == item;
        if (!taken && itemMaterials[item] == element->materialIndex &&
            (itemLayouts[item] & kVertexNormal) == (layout & kVertexNormal)) {
          itemOfElement[e] = item;
          break;
        }
      }
      fits = itemOfElement[e] >= 0;
    }
  }
  if (!fits) {
    SceneFree(block, itemOfElement);
    return false;
  }

  // Sizes of the grown data.
  uint64_t addVertexBytes = 0;
  uint64_t addFaces = 0;
  for (int32_t e = 0; e < elements; ++e) {
    const SceneElement* element = mesh.Element(e);
    addVertexBytes += static_cast<uint64_t>(element->vertexCount) * static_cast<uint64_t>(element->Stride());
    addFaces += static_cast<uint64_t>(element->faceCount);
  }
  const uint64_t newVertexBytes = static_cast<uint64_t>(vertexByteCount) + addVertexBytes;
  const uint64_t newFaces = static_cast<uint64_t>(faceCount) + addFaces;
  // The byte total has to fit an int32, and faces are limited to INT32_MAX / 6 so that their byte
  // size does too.
  if (newVertexBytes > INT32_MAX || newFaces > INT32_MAX / 6 || frameCount == INT32_MAX) {
    SceneFree(block, itemOfElement);
    return false;
  }

  // Everything that can fail is allocated before the module changes.
  const int32_t newItems = first ? elements : itemCount;
  // Existing rows are reused while there is room; otherwise the row count doubles with a floor of
  // 32, so a first frame on empty tables gets 32 rows.
  const int32_t newRowCapacity =
      frameCount < tableRows_ ? tableRows_ : SceneGrownCapacity(tableRows_, frameCount + 1);
  const size_t tableEntries = static_cast<size_t>(newRowCapacity) * static_cast<size_t>(newItems);
  int32_t* newFaceCounts = static_cast<int32_t*>(SceneAllocArray(block, tableEntries ? tableEntries : 1, 4));
  int32_t* newVertexCounts = static_cast<int32_t*>(SceneAllocArray(block, tableEntries ? tableEntries : 1, 4));
  uint8_t* newVertexData = static_cast<uint8_t*>(SceneAlloc(block, static_cast<size_t>(newVertexBytes)));
  uint16_t* newFaceData = static_cast<uint16_t*>(SceneAllocArray(block, static_cast<size_t>(newFaces), 6));
  int32_t* newMaterials = nullptr;
  int32_t* newLayouts = nullptr;
  if (first) {
    newMaterials = static_cast<int32_t*>(SceneAllocArray(block, static_cast<size_t>(newItems ? newItems : 1), 4));
    newLayouts = static_cast<int32_t*>(SceneAllocArray(block, static_cast<size_t>(newItems ? newItems : 1), 4));
  }
  // Every allocation is checked before the module changes; on any failure all of them, and the
  // element map, are freed.
  if (!newFaceCounts || !newVertexCounts || !newVertexData || !newFaceData ||
      (first && (!newMaterials || !newLayouts))) {
    for (void* p : {static_cast<void*>(newFaceCounts), static_cast<void*>(newVertexCounts),
                    static_cast<void*>(newVertexData), static_cast<void*>(newFaceData),
                    static_cast<void*>(newMaterials), static_cast<void*>(newLayouts), static_cast<void*>(itemOfElement)})
      SceneFree(block, p);
    return false;
  }

  // On the first frame the new item arrays replace the old ones and the fresh count tables start
  // empty. Later frames copy the rows kept so far.
  if (first) {
    for (int32_t e = 0; e < elements; ++e) {
      newMaterials[e] = mesh.Element(e)->materialIndex;
      newLayouts[e] = mesh.Element(e)->HasNormals() ? 7 : 3;
    }
    SceneFree(block, itemMaterials);
    SceneFree(block, itemLayouts);
    itemMaterials = newMaterials;
    itemLayouts = newLayouts;
    itemCount = newItems;
  } else {
    // The rows copied are the lower of frameCount and the old table rows, and none when there were
    // no tables.
    const int32_t keptRows = !faceCounts ? 0 : frameCount < tableRows_ ? frameCount : tableRows_;
    const size_t kept = static_cast<size_t>(keptRows) * static_cast<size_t>(itemCount);
    if (kept) {
      std::memcpy(newFaceCounts, faceCounts, kept * 4);
      std::memcpy(newVertexCounts, vertexCounts, kept * 4);
    }
  }
  SceneFree(block, faceCounts);
  SceneFree(block, vertexCounts);
  faceCounts = newFaceCounts;
  vertexCounts = newVertexCounts;
  tableRows_ = newRowCapacity;

  // Old data is copied to the front and the new frame follows it, so offsets to earlier frames
  // stay the same.
  if (vertexByteCount) std::memcpy(newVertexData, vertexData, static_cast<size_t>(vertexByteCount));
  if (faceCount) std::memcpy(newFaceData, faces, static_cast<size_t>(faceCount) * 6);
  // The new frame's geometry goes in item order, so that the frame tables
  // find each item's data where the running offsets say.
  uint8_t* vertexOut = newVertexData + vertexByteCount;
  // faceCount is in faces and the pointer is in uint16 units, so the write position is three
  // values per face.
  uint16_t* faceOut = newFaceData + static_cast<size_t>(faceCount) * 3;
  const size_t row = static_cast<size_t>(frameCount) * static_cast<size_t>(itemCount);
  for (int32_t item = 0; item < itemCount; ++item) {
    int32_t e = -1;
    for (int32_t k = 0; k < elements && e < 0; ++k)
      if (itemOfElement[k] == item) e = k;
    if (e < 0) continue;
    const SceneElement* element = mesh.Element(e);
    const size_t bytes = static_cast<size_t>(element->vertexCount) * static_cast<size_t>(element->Stride());
    if (bytes) std::memcpy(vertexOut, element->vertices, bytes);
    if (element->faceCount) std::memcpy(faceOut, element->faces, static_cast<size_t>(element->faceCount) * 6);
    vertexOut += bytes;
    faceOut += static_cast<size_t>(element->faceCount) * 3;
    faceCounts[row + item] = element->faceCount;
    vertexCounts[row + item] = element->vertexCount;
    // On later frames this writes back the material the item was matched on, so it does not
    // change.
    itemMaterials[item] = element->materialIndex;
  }
  // The frame tables are not rebuilt here, so the new frame shows up in them only after
  // BuildFrameTables.
  SceneFree(block, vertexData);
  SceneFree(block, faces);
  vertexData = newVertexData;
  faces = newFaceData;
  vertexByteCount = static_cast<int32_t>(newVertexBytes);
  faceCount = static_cast<int32_t>(newFaces);

  // Lights are taken from the first added mesh that brings any, and a module with no kind becomes
  // kFrames.
  if (kind == kNone) kind = kFrames;
  if (lightCount == 0) {
    lightCount = mesh.lightCount;
    for (int32_t i = 0; i < kMaxLights; ++i) lights[i] = mesh.lights[i];
  }
  ++frameCount;
  // Only the number grows here, by the same doubling rule; no storage is tied to it in this
  // method.
  if (frameCapacity < frameCount) frameCapacity = SceneGrownCapacity(frameCapacity, frameCount);
  SceneFree(block, itemOfElement);
  return true;
}

// Settings and items come first, then count rows up to this module's TableRows(), then copies of
// the face, vertex and matrix arrays. Frame tables are not copied but rebuilt against the new
// arrays, so none point into the source.
bool SceneModule::CopyFrom(const SceneModule& source) {
  if (!SetName(source.name)) return false;
  lightCount = source.lightCount;
  for (int32_t i = 0; i < kMaxLights; ++i) lights[i] = source.lights[i];
  frameCount = frameCapacity = source.frameCount;
  kind = source.kind;
  if (!SetItemCount(source.itemCount)) return false;
  if (itemCount) {
    std::memcpy(itemMaterials, source.itemMaterials, static_cast<size_t>(itemCount) * 4);
    std::memcpy(itemLayouts, source.itemLayouts, static_cast<size_t>(itemCount) * 4);
  }
  const int32_t rows = TableRows();
  if (rows > 0 && itemCount > 0) {
    if (!EnsureCountTables(rows)) return false;
    // Only as many rows as both modules have are copied.
    const int32_t sourceRows = source.faceCounts ? (source.tableRows_ < rows ? source.tableRows_ : rows) : 0;
    const size_t entries = static_cast<size_t>(sourceRows) * static_cast<size_t>(itemCount);
    if (entries) {
      std::memcpy(faceCounts, source.faceCounts, entries * 4);
      std::memcpy(vertexCounts, source.vertexCounts, entries * 4);
    }
  }
  bool ok = true;
  // Old arrays are freed before the copies. A copy that fails leaves its count at 0, and ok
  // becomes false.
  SceneFree(block, faces);
  SceneFree(block, vertexData);
  SceneFree(block, matrices);
  faces = static_cast<uint16_t*>(CopyArray(block, source.faces, static_cast<size_t>(source.faceCount), 6, &ok));
  faceCount = faces ? source.faceCount : 0;
  vertexData = static_cast<uint8_t*>(
      CopyArray(block, source.vertexData, static_cast<size_t>(source.vertexByteCount), 1, &ok));
  vertexByteCount = vertexData ? source.vertexByteCount : 0;
  matrices = static_cast<Matrix4*>(
      CopyArray(block, source.matrices, static_cast<size_t>(source.matrixCount), sizeof(Matrix4), &ok));
  matrixCount = matrices ? source.matrixCount : 0;
  return ok && BuildFrameTables();
}

// Vertex bytes and pointer arrays are freed, while the frame records keep their counts.
// frameTableCount is left as it was, so the null face pointers make FaceIndicesValid skip those
// rows.
void SceneModule::ReleaseSourceGeometry(bool keepFaces) {
  SceneFree(block, vertexData);
  vertexData = nullptr;
  vertexByteCount = 0;
  SceneFree(block, facePointers);
  SceneFree(block, vertexPointers);
  facePointers = nullptr;
  vertexPointers = nullptr;
  for (int32_t f = 0; f < frameTableCount; ++f) {
    frames[f].facePointers = nullptr;
    frames[f].vertexPointers = nullptr;
  }
  // With keepFaces the face array stays, but the frames no longer point into it.
  if (!keepFaces) {
    SceneFree(block, faces);
    faces = nullptr;
    faceCount = 0;
  }
}
