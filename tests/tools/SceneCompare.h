/*
 * Compares two in-memory scenes with gtest checks. Scenes walks every top-level list and hands
 * animations to Animation, which hands each level's modules to Module; both Scenes and Animation
 * hand property lists to Properties. Each level builds a location string such as "animation 0
 * level 1 module 2" and streams it into every failure message. Counts are checked with ASSERT, so
 * a mismatch ends the current helper before either side is indexed past its length, while field
 * values use EXPECT, so every differing value is reported. A failed ASSERT inside a helper returns
 * only from that helper, and its caller goes on with the next record.
 */
#pragma once
// Field-by-field comparison of two scenes, for the writer's round trips:
// every record of every list, with the values a scene file holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/SceneData.h"

namespace scenecompare {

// Quotes a non-null string and turns null into <null>, so a null name never equals a real one, and
// failure messages show exactly what each side held.
inline std::string Str(const char* s) { return s ? std::string("\"") + s + "\"" : "<null>"; }

// Compares the first 12 bytes of the two vectors with memcmp instead of float equality, so 0.0 and
// -0.0 count as different while bit-identical NaNs count as equal. The message prints both sides'
// components.
inline void Vec(const Vector3& a, const Vector3& b, const std::string& where) {
  EXPECT_TRUE(std::memcmp(&a, &b, 12) == 0) << where << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                            << ", " << b.y << ", " << b.z << ")";
}

// Compares n raw bytes; the caller derives n from counts it has already asserted equal, so the one
// length serves both sides.
inline void Bytes(const void* a, const void* b, size_t n, const std::string& where) {
  // A zero length returns before the null check, so an empty array may be held as a null pointer
  // on either side.
  if (n == 0) return;
  // A null pointer fails here and ends only this comparison; the caller continues with its next
  // field.
  ASSERT_TRUE(a && b) << where;
  EXPECT_TRUE(std::memcmp(a, b, n) == 0) << where;
}

// Properties are matched by position, not by name, so the same set in a different order is a
// mismatch.
inline void Properties(const SceneList<SceneProperty>& a, const SceneList<SceneProperty>& b, const std::string& where) {
  ASSERT_EQ(a.Count(), b.Count()) << where;
  for (int32_t i = 0; i < a.Count(); ++i) {
    const SceneProperty* p = a.At(i);
    const SceneProperty* q = b.At(i);
    const std::string at = where + " property " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    // Asserted rather than expected, because the value compared next is chosen from p's kind and
    // would be meaningless if q's kind differed. Kinds other than the three below compare only
    // name and kind.
    ASSERT_EQ(p->kind, q->kind) << at;
    if (p->kind == SceneProperty::kInt) {
      EXPECT_EQ(p->intValue, q->intValue) << at;
    } else if (p->kind == SceneProperty::kFloat) {
      EXPECT_EQ(p->floatValue, q->floatValue) << at;
    } else if (p->kind == SceneProperty::kText) {
      EXPECT_EQ(Str(p->text), Str(q->text)) << at;
    }
  }
}

// Per-item material and layout arrays are 4 bytes per item, faces 6 bytes each, vertex data is
// vertexByteCount raw bytes, and matrices are 64 bytes each. Each count is asserted before the
// bytes it sizes.
inline void Module(SceneModule& a, SceneModule& b, const std::string& where) {
  EXPECT_EQ(Str(a.name), Str(b.name)) << where;
  EXPECT_EQ(a.kind, b.kind) << where;
  EXPECT_EQ(a.frameCount, b.frameCount) << where;
  ASSERT_EQ(a.lightCount, b.lightCount) << where;
  // Runs only after lightCount matched, so both light arrays are indexed within the same range.
  for (int32_t i = 0; i < a.lightCount; ++i) EXPECT_EQ(a.lights[i], b.lights[i]) << where;
  ASSERT_EQ(a.itemCount, b.itemCount) << where;
  Bytes(a.itemMaterials, b.itemMaterials, static_cast<size_t>(a.itemCount) * 4, where + " item materials");
  Bytes(a.itemLayouts, b.itemLayouts, static_cast<size_t>(a.itemCount) * 4, where + " item layouts");
  ASSERT_EQ(a.faceCount, b.faceCount) << where;
  Bytes(a.faces, b.faces, static_cast<size_t>(a.faceCount) * 6, where + " faces");
  ASSERT_EQ(a.vertexByteCount, b.vertexByteCount) << where;
  Bytes(a.vertexData, b.vertexData, static_cast<size_t>(a.vertexByteCount), where + " vertices");
  // The face-count and vertex-count tables each hold itemCount × WordsPerItem() words of 4 bytes;
  // both sizes come from a's values.
  const size_t words = static_cast<size_t>(a.itemCount) * static_cast<size_t>(a.WordsPerItem());
  Bytes(a.FaceCounts(), b.FaceCounts(), words * 4, where + " face counts");
  Bytes(a.VertexCounts(), b.VertexCounts(), words * 4, where + " vertex counts");
  ASSERT_EQ(a.matrixCount, b.matrixCount) << where;
  Bytes(a.matrices, b.matrices, static_cast<size_t>(a.matrixCount) * 64, where + " matrices");
  // Only the frame table's count is compared, not its contents.
  EXPECT_EQ(a.frameTableCount, b.frameTableCount) << where;
}

// Properties are compared before any level, so a property-count mismatch still lets the levels be
// checked, because that ASSERT returns only from Properties.
inline void Animation(const SceneAnimation& a, const SceneAnimation& b, const std::string& where) {
  EXPECT_EQ(Str(a.name), Str(b.name)) << where;
  EXPECT_EQ(Str(a.secondName), Str(b.secondName)) << where;
  EXPECT_EQ(a.duration, b.duration) << where;
  Properties(a.properties, b.properties, where);
  ASSERT_EQ(a.LevelCount(), b.LevelCount()) << where;
  for (int32_t l = 0; l < a.LevelCount(); ++l) {
    const SceneLod& p = *a.Level(l);
    const SceneLod& q = *b.Level(l);
    const std::string at = where + " level " + std::to_string(l);
    EXPECT_EQ(p.intValue, q.intValue) << at;
    EXPECT_EQ(p.frameRate, q.frameRate) << at;
    Vec(p.boxMin, q.boxMin, at + " box min");
    Vec(p.boxMax, q.boxMax, at + " box max");
    ASSERT_EQ(p.frameCount, q.frameCount) << at;
    // Each frame entry is 12 bytes; the length comes from p's frame count, asserted equal just
    // above.
    Bytes(p.frames, q.frames, static_cast<size_t>(p.frameCount) * 12, at + " frames");
    ASSERT_EQ(p.ModuleCount(), q.ModuleCount()) << at;
    // Module gets a location string that names the level and the module, so a difference deep in a
    // module points to its exact place.
    for (int32_t m = 0; m < p.ModuleCount(); ++m) Module(*p.Module(m), *q.Module(m), at + " module " + std::to_string(m));
  }
}

// Lists are compared in a fixed order: paths, name lists, textures, materials, animations,
// placement sets, meshes, lights, actor samples, actor sectors, then the spline and the table. A
// count mismatch on any list ends Scenes there, so the lists after it go unchecked.
inline void Scenes(SceneData& a, SceneData& b) {
  ASSERT_EQ(a.paths.Count(), b.paths.Count());
  for (int32_t i = 0; i < a.paths.Count(); ++i) {
    const ScenePath* p = a.paths.At(i);
    const ScenePath* q = b.paths.At(i);
    const std::string at = "path " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    EXPECT_EQ(Str(p->secondName), Str(q->secondName)) << at;
    EXPECT_EQ(p->intValue, q->intValue) << at;
    ASSERT_EQ(p->pointCount, q->pointCount) << at;
    // Path points are 12 bytes each.
    Bytes(p->points, q->points, static_cast<size_t>(p->pointCount) * 12, at + " points");
    Properties(p->properties, q->properties, at);
  }
  ASSERT_EQ(a.nameLists.Count(), b.nameLists.Count());
  for (int32_t i = 0; i < a.nameLists.Count(); ++i) {
    const NameList* p = a.nameLists.At(i);
    const NameList* q = b.nameLists.At(i);
    EXPECT_EQ(Str(p->name), Str(q->name));
    ASSERT_EQ(p->count, q->count);
    // Names within a list are compared by index once both lists hold the same count.
    for (int32_t j = 0; j < p->count; ++j) EXPECT_EQ(Str(p->Name(j)), Str(q->Name(j)));
  }
  ASSERT_EQ(a.textures.Count(), b.textures.Count());
  for (int32_t i = 0; i < a.textures.Count(); ++i) {
    SceneTexture* p = a.textures.At(i);
    SceneTexture* q = b.textures.At(i);
    const std::string at = "texture " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    // The texture flag is compared only as zero or nonzero, so values 1 and 5 count as the same.
    EXPECT_EQ(p->flag != 0, q->flag != 0) << at;
    ASSERT_EQ(p->frameCount, q->frameCount) << at;
    for (int32_t f = 0; f < p->frameCount; ++f) EXPECT_EQ(Str(p->FrameName(f)), Str(q->FrameName(f))) << at;
  }
  ASSERT_EQ(a.materials.Count(), b.materials.Count());
  for (int32_t i = 0; i < a.materials.Count(); ++i) {
    const SceneMaterial* p = a.materials.At(i);
    const SceneMaterial* q = b.materials.At(i);
    const std::string at = "material " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    EXPECT_EQ(p->kind, q->kind) << at;
    ASSERT_EQ(p->stageCount, q->stageCount) << at;
    // Stages are indexed only up to the asserted stage count.
    for (int32_t s = 0; s < p->stageCount; ++s) {
      const MaterialStage& x = p->stages[s];
      const MaterialStage& y = q->stages[s];
      EXPECT_EQ(x.textureIndex, y.textureIndex) << at;
      EXPECT_EQ(x.colorArg1, y.colorArg1) << at;
      EXPECT_EQ(x.colorArg2, y.colorArg2) << at;
      EXPECT_EQ(x.operation, y.operation) << at;
      EXPECT_EQ(x.wrapU, y.wrapU) << at;
      EXPECT_EQ(x.wrapV, y.wrapV) << at;
      EXPECT_EQ(x.texCoordGen, y.texCoordGen) << at;
    }
  }
  ASSERT_EQ(a.animations.Count(), b.animations.Count());
  for (int32_t i = 0; i < a.animations.Count(); ++i)
    Animation(*a.animations.At(i), *b.animations.At(i), "animation " + std::to_string(i));
  ASSERT_EQ(a.placementSets.Count(), b.placementSets.Count());
  for (int32_t i = 0; i < a.placementSets.Count(); ++i) {
    const PlacementSet* p = a.placementSets.At(i);
    const PlacementSet* q = b.placementSets.At(i);
    const std::string at = "placement set " + std::to_string(i);
    EXPECT_EQ(Str(p->sourceName), Str(q->sourceName)) << at;
    ASSERT_EQ(p->references.Count(), q->references.Count()) << at;
    for (int32_t r = 0; r < p->references.Count(); ++r)
      EXPECT_EQ(Str(p->references.At(r)->name), Str(q->references.At(r)->name)) << at;
    ASSERT_EQ(p->placements.Count(), q->placements.Count()) << at;
    for (int32_t k = 0; k < p->placements.Count(); ++k) {
      const Placement* x = p->placements.At(k);
      const Placement* y = q->placements.At(k);
      // The kind decides what else is compared: a matrix only for kMatrix and a grid only for
      // kGrid. Any other kind compares just its kind and reference index.
      ASSERT_EQ(x->kind, y->kind) << at;
      EXPECT_EQ(x->referenceIndex, y->referenceIndex) << at;
      if (x->kind == Placement::kMatrix) Bytes(x->matrix.m, y->matrix.m, 64, at + " matrix");
      if (x->kind == Placement::kGrid) {
        // Point counts are asserted before the dimensions, so the grid's byte length, PointCount()
        // × 12, is valid for both sides.
        ASSERT_EQ(x->grid.PointCount(), y->grid.PointCount()) << at;
        EXPECT_EQ(x->grid.nx, y->grid.nx) << at;
        EXPECT_EQ(x->grid.ny, y->grid.ny) << at;
        Bytes(x->grid.points, y->grid.points, static_cast<size_t>(x->grid.PointCount()) * 12, at + " grid");
        Vec(x->grid.minimum, y->grid.minimum, at + " grid minimum");
        Vec(x->grid.maximum, y->grid.maximum, at + " grid maximum");
      }
    }
  }
  ASSERT_EQ(a.meshes.Count(), b.meshes.Count());
  for (int32_t i = 0; i < a.meshes.Count(); ++i) {
    const SceneMesh* p = a.meshes.At(i);
    const SceneMesh* q = b.meshes.At(i);
    const std::string at = "mesh " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    Vec(p->centre, q->centre, at + " centre");
    Vec(p->boxMin, q->boxMin, at + " box min");
    Vec(p->boxMax, q->boxMax, at + " box max");
    ASSERT_EQ(p->lightCount, q->lightCount) << at;
    for (int32_t k = 0; k < p->lightCount; ++k) EXPECT_EQ(p->lights[k], q->lights[k]) << at;
    ASSERT_EQ(p->ElementCount(), q->ElementCount()) << at;
    for (int32_t e = 0; e < p->ElementCount(); ++e) {
      const SceneElement* x = p->Element(e);
      const SceneElement* y = q->Element(e);
      EXPECT_EQ(x->materialIndex, y->materialIndex) << at;
      ASSERT_EQ(x->layout, y->layout) << at;
      ASSERT_EQ(x->vertexCount, y->vertexCount) << at;
      // The vertex byte length is vertexCount × x's Stride(); the layout and vertex count were
      // asserted equal first.
      Bytes(x->vertices, y->vertices, static_cast<size_t>(x->vertexCount) * x->Stride(), at + " vertices");
      ASSERT_EQ(x->faceCount, y->faceCount) << at;
      Bytes(x->faces, y->faces, static_cast<size_t>(x->faceCount) * 6, at + " faces");
    }
  }
  ASSERT_EQ(a.lights.Count(), b.lights.Count());
  for (int32_t i = 0; i < a.lights.Count(); ++i) {
    const SceneLight* p = a.lights.At(i);
    const SceneLight* q = b.lights.At(i);
    const std::string at = "light " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    ASSERT_EQ(p->type, q->type) << at;
    // Position is checked only for types 1 and 2 and direction only for types 2 and 3; ambient,
    // diffuse and specular are checked for every type.
    if (p->type == 1 || p->type == 2) Vec(p->position, q->position, at + " position");
    if (p->type == 2 || p->type == 3) Vec(p->direction, q->direction, at + " direction");
    Vec(p->ambient, q->ambient, at + " ambient");
    Vec(p->diffuse, q->diffuse, at + " diffuse");
    Vec(p->specular, q->specular, at + " specular");
  }
  ASSERT_EQ(a.actorSamples.Count(), b.actorSamples.Count());
  for (int32_t i = 0; i < a.actorSamples.Count(); ++i)
    EXPECT_EQ(Str(a.actorSamples.At(i)->name), Str(b.actorSamples.At(i)->name));
  ASSERT_EQ(a.actorSectors.Count(), b.actorSectors.Count());
  for (int32_t i = 0; i < a.actorSectors.Count(); ++i) {
    const ActorSector* p = a.actorSectors.At(i);
    const ActorSector* q = b.actorSectors.At(i);
    const std::string at = "sector " + std::to_string(i);
    EXPECT_EQ(Str(p->name), Str(q->name)) << at;
    Vec(p->position, q->position, at);
    // The expected value on b is a's value clamped below at zero. For example, -1.5 on a must read
    // back as 0, and 0.5 must stay 0.5.
    EXPECT_EQ(p->value > 0.0f ? p->value : 0.0f, q->value) << at;
    ASSERT_EQ(p->ObjectCount(), q->ObjectCount()) << at;
    for (int32_t k = 0; k < p->ObjectCount(); ++k) {
      const SectorObject* x = p->Object(k);
      const SectorObject* y = q->Object(k);
      EXPECT_EQ(Str(x->name), Str(y->name)) << at;
      EXPECT_EQ(x->intValue, y->intValue) << at;
      Vec(x->position, y->position, at + " object");
      EXPECT_EQ(x->floatValue, y->floatValue) << at;
    }
  }
  const SceneSpline& s = *a.spline;
  const SceneSpline& t = *b.spline;
  // When a has no spline points, only b's point count is checked; length, marks and markers are
  // then not compared at all.
  if (s.pointCount > 0) {
    EXPECT_EQ(s.length, t.length);
    ASSERT_EQ(s.pointCount, t.pointCount);
    // Six coefficient arrays, chunk ids 84 through 89, each pointCount × 12 bytes.
    for (uint32_t id = 84; id <= 89; ++id)
      Bytes(s.CoefficientsOfChunk(id), t.CoefficientsOfChunk(id), static_cast<size_t>(s.pointCount) * 12,
            "spline " + std::to_string(id));
    ASSERT_EQ(s.markCount, t.markCount);
    Bytes(s.marks, t.marks, static_cast<size_t>(s.markCount) * 4, "spline marks");
    ASSERT_EQ(s.markerCount, t.markerCount);
    for (int32_t i = 0; i < s.markerCount; ++i) {
      EXPECT_EQ(s.markers[i].position, t.markers[i].position);
      EXPECT_EQ(Str(s.markers[i].name), Str(t.markers[i].name));
    }
  } else {
    EXPECT_EQ(t.pointCount, 0);
  }
  // A null table and a table with zero entries are treated the same, so either one on one side
  // matches either one on the other.
  const bool tableA = a.table && a.table->entryCount > 0;
  const bool tableB = b.table && b.table->entryCount > 0;
  ASSERT_EQ(tableA, tableB);
  if (tableA) {
    ASSERT_EQ(a.table->entryCount, b.table->entryCount);
    // Both lists hold entryCount entries of 4 bytes each.
    Bytes(a.table->firstList, b.table->firstList, static_cast<size_t>(a.table->entryCount) * 4, "table first");
    Bytes(a.table->secondList, b.table->secondList, static_cast<size_t>(a.table->entryCount) * 4, "table second");
  }
}

}  // namespace scenecompare
