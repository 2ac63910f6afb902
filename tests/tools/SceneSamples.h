#pragma once
// Scenes built in memory with the construction tools for the writer and
// merge tests: one that holds every kind of record a scene file carries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene/SceneData.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneElementBuilder.h"
#include "tools/SceneProperties.h"

namespace scenesamples {

// One vertex of the layout with every component taken from seed.
inline std::vector<uint8_t> VertexBytes(int32_t layout, float seed) {
  SceneElement scratch(nullptr);
  scratch.layout = layout;
  scratch.SetVertexCount(1);
  SourceVertex source;
  source.position = Vector3(seed, seed + 1.0f, seed + 2.0f);
  source.normal = Vector3(0.0f, 1.0f, seed);
  source.colour = 0xFF000000u | static_cast<uint32_t>(seed * 16.0f);
  source.u = seed * 0.5f;
  source.v = seed * 0.25f;
  SetVertex(scratch, 0, source);
  return std::vector<uint8_t>(scratch.vertices, scratch.vertices + scratch.Stride());
}

// An element of the layout holding a quad (4 vertices, 2 faces) at seed.
inline void FillElement(SceneElement& element, int32_t layout, float seed) {
  element.layout = layout;
  uint16_t v[4];
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> bytes = VertexBytes(layout, seed + static_cast<float>(k));
    v[k] = static_cast<uint16_t>(FindOrAddVertex(element, bytes.data(), bytes.size()));
  }
  AddFace(element, v[0], v[1], v[2]);
  AddFace(element, v[0], v[2], v[3]);
}

// Appends stride bytes per vertex for count vertices of the layout.
inline void AppendVertices(std::vector<uint8_t>& out, int32_t layout, int32_t count, float seed) {
  for (int32_t k = 0; k < count; ++k) {
    std::vector<uint8_t> bytes = VertexBytes(layout, seed + static_cast<float>(k));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

// A frame module of two frames and two items (layouts 3 and 7), one face of
// three vertices per item and frame.
inline void BuildFrameModule(SceneModule& module) {
  module.SetName("body");
  module.SetKind(SceneModule::kFrames);
  module.SetItemCount(2);
  module.itemMaterials[0] = 0;
  module.itemMaterials[1] = 1;
  module.itemLayouts[0] = 3;
  module.itemLayouts[1] = 7;
  std::vector<uint8_t> vertices;
  for (int f = 0; f < 2; ++f) {
    AppendVertices(vertices, 3, 3, 10.0f * f);
    AppendVertices(vertices, 7, 3, 10.0f * f + 5.0f);
  }
  module.SetVertexByteCount(static_cast<int32_t>(vertices.size()));
  std::memcpy(module.vertexData, vertices.data(), vertices.size());
  module.SetFaceCount(4);
  for (int i = 0; i < 4; ++i) {
    module.faces[3 * i] = 0;
    module.faces[3 * i + 1] = 1;
    module.faces[3 * i + 2] = 2;
  }
  int32_t* faceCounts = module.FaceCounts();
  int32_t* vertexCounts = module.VertexCounts();
  for (int i = 0; i < 4; ++i) {
    faceCounts[i] = 1;
    vertexCounts[i] = 3;
  }
  module.BuildFrameTables();
}

// A matrix module of two frames: one geometry (one item, a quad) and a
// matrix per frame, with two light indices.
inline void BuildMatrixModule(SceneModule& module) {
  module.SetName("wheel");
  module.SetKind(SceneModule::kMatrices);
  for (int f = 0; f < module.matrixCount; ++f) {
    module.matrices[f].SetRotation(1, 0.5f * static_cast<float>(f + 1));
    module.matrices[f].m[3][0] = static_cast<float>(f);
  }
  module.SetItemCount(1);
  module.itemMaterials[0] = 1;
  std::vector<uint8_t> vertices;
  AppendVertices(vertices, 3, 4, 7.0f);
  module.SetVertexByteCount(static_cast<int32_t>(vertices.size()));
  std::memcpy(module.vertexData, vertices.data(), vertices.size());
  module.SetFaceCount(2);
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(module.faces, faces, sizeof faces);
  module.FaceCounts()[0] = 2;
  module.VertexCounts()[0] = 4;
  module.lightCount = 2;
  module.lights[0] = 1;
  module.lights[1] = 0;
  module.BuildFrameTables();
}

// Every kind of record: paths with properties, name lists, textures (one
// flagged, one of two frames), materials of one to three stages,
// animations (properties, two levels, frame and matrix modules), placement
// sets naming a source that does not exist (so loading places nothing),
// meshes with and without normals, lights of the three types, actor samples
// and sectors, the spline with marks and markers, and the table.
inline void BuildFullScene(SceneData& scene) {
  SceneBuilder build(scene);
  MemoryBlock* block = scene.block;

  ScenePath* path = build.GetPath(build.AddPath("track"));
  path->SetSecondName("inner");
  path->intValue = 7;
  path->SetPointCount(3);
  for (int i = 0; i < 3; ++i) path->points[i] = Vector3(1.0f * i, 2.0f, -3.0f * i);
  AddTextProperty(block, path->properties, "surface", "sand");
  AddIntProperty(block, path->properties, "lanes", 6);
  AddFloatProperty(block, path->properties, "width", 12.5f);
  ScenePath* plain = build.GetPath(build.AddPath("plain"));
  plain->intValue = -1;

  NameList* names = build.GetNameList(build.AddNameList("spectators"));
  names->Add("man");
  names->Add("woman");
  build.AddNameList("empty");

  SceneTexture* grass = scene.GetTexture(scene.AddTexture("grass", 0));
  grass->SetFrameCount(1);
  grass->SetFrame(0, "grass.tga");
  SceneTexture* flag = scene.GetTexture(scene.AddTexture("flag", 0));
  flag->SetFrameCount(2);
  flag->SetFrame(0, "flag1.tga");
  flag->SetFrame(1, "flag2.tga");
  flag->SetFlag(1);

  SceneMaterial* ground = scene.GetMaterial(scene.AddMaterial("ground"));
  ground->kind = 1;
  ground->stages[0].textureIndex = 0;
  ground->stages[0].wrapU = 1;
  SceneMaterial* banner = scene.GetMaterial(scene.AddMaterial("banner"));
  banner->kind = 3;
  banner->SetStageCount(3);
  for (int s = 0; s < 3; ++s) {
    MaterialStage& stage = banner->stages[s];
    stage.textureIndex = s % 2;
    stage.colorArg1 = 2 + s;
    stage.colorArg2 = 5;
    stage.operation = 7 + s;
    stage.wrapU = s & 1;
    stage.wrapV = 1;
    stage.texCoordGen = s;
  }

  SceneAnimation* horse = scene.GetAnimation(scene.AddAnimation("horse"));
  horse->SetSecondName("cheval");
  horse->SetDuration(2.5f);
  AddIntProperty(block, horse->properties, "legs", 4);
  AddTextProperty(block, horse->properties, "coat", "bay");
  SceneLod* near = horse->Level(AddLevel(*horse, 0));
  near->SetFrameRate(25.0f);
  near->SetBox(Vector3(-1, -2, -3), Vector3(1, 2, 3));
  near->AppendFrameVector(Vector3(0.5f, 0.0f, 0.0f));
  near->AppendFrameVector(Vector3(1.5f, 0.0f, 0.0f));
  BuildFrameModule(*near->AddModule());
  BuildMatrixModule(*near->AddModule());
  SceneLod* far = horse->Level(AddLevel(*horse, 1));
  far->SetFrameRate(12.0f);
  far->AppendFrameVector(Vector3(0.0f, 1.0f, 0.0f));
  SceneModule* empty = far->AddModule();
  empty->SetName("shadow");
  empty->SetKind(SceneModule::kMatrices);
  empty->SetItemCount(1);
  empty->BuildFrameTables();
  scene.GetAnimation(scene.AddAnimation("still"));

  PlacementSet* set = build.GetPlacementSet(build.AddPlacementSet("missing_trees.msh"));
  AddPlacementName(*set, "oak");
  AddPlacementName(*set, "pine");
  Placement* byMatrix = set->AddPlacement();
  byMatrix->kind = Placement::kMatrix;
  byMatrix->matrix.m[3][2] = 40.0f;
  byMatrix->referenceIndex = 1;
  Placement* byGrid = set->AddPlacement();
  byGrid->kind = Placement::kGrid;
  byGrid->grid.SetSize(2, 1, 2);
  for (int i = 0; i < 4; ++i) byGrid->grid.points[i] = Vector3(i, i * 2.0f, i * 3.0f);
  byGrid->grid.minimum = Vector3(-1, -1, -1);
  byGrid->grid.maximum = Vector3(1, 1, 1);
  byGrid->referenceIndex = 0;

  SceneMesh* rail = scene.GetMesh(build.AddMesh("rail"));
  rail->centre = Vector3(3, 4, 5);
  rail->boxMin = Vector3(-1, -1, -1);
  rail->boxMax = Vector3(1, 1, 1);
  rail->lightCount = 1;
  rail->lights[0] = 2;
  rail->SetElementCount(2);
  FillElement(*rail->Element(0), 3, 1.0f);
  FillElement(*rail->Element(1), 7, 2.0f);
  rail->Element(1)->materialIndex = 1;
  SceneMesh* post = scene.GetMesh(build.AddMesh("post"));
  post->SetElementCount(1);
  FillElement(*post->Element(0), 3, 9.0f);

  const Vector3 colours[3] = {Vector3(0.1f, 0.2f, 0.3f), Vector3(0.4f, 0.5f, 0.6f), Vector3(0.7f, 0.8f, 0.9f)};
  for (int32_t type = 1; type <= 3; ++type) {
    SceneLight* light = scene.GetLight(build.AddLight(type == 1 ? "lamp" : type == 2 ? "spot" : "sun"));
    light->type = type;
    light->position = Vector3(type, 10.0f, 0.0f);
    light->direction = Vector3(0.0f, -1.0f, type);
    light->ambient = colours[0];
    light->diffuse = colours[1];
    light->specular = colours[2];
  }

  build.AddActorObject("north", "flag_a", "wave", Vector3(1, 2, 3), 0.5f);
  build.AddActorObject("north", "flag_b", "flutter", Vector3(4, 2, 3), 1.0f);
  build.AddActorObject("south", "crowd", "cheer", Vector3(-5, 0, 0), 2.0f);
  build.ComputeSectorBounds();

  SceneSpline& spline = *scene.spline;
  spline.length = 250.0f;
  spline.SetPointCount(3);
  for (uint32_t id = 84; id <= 89; ++id)
    for (int i = 0; i < 3; ++i) spline.CoefficientsOfChunk(id)[i] = Vector3(id, i, id * 0.5f + i);
  spline.AppendMark(10.0f);
  spline.AppendMark(20.0f);
  spline.AppendMarker(0.0f, "start");
  spline.AppendMarker(240.0f, "finish");

  SceneTable* table = build.SetTable(3);
  for (int i = 0; i < 3; ++i) {
    table->firstList[i] = 100u + i;
    table->secondList[i] = 0xF0000000u + i;
  }
}

}  // namespace scenesamples
