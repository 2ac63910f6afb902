/*
 * Tests the scene-building helpers. These cover SceneBuilder's named lists, actor samples, sectors
 * and their bounds, mesh drawing order, options and tables, as well as property lists and element
 * vertices, layouts and faces. Each test makes a fresh SceneData and, where needed, a SceneBuilder
 * over it. Results are read back through the scene's own accessors, through the builder's getters,
 * or through the free helper functions.
 */
#include <cmath>
#include <vector>

#include "scene/SceneData.h"
#include "tests/tools/SceneSamples.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneElementBuilder.h"
#include "tools/SceneProperties.h"

namespace {

// Add and find by name for every named list: indices in order, the first
// of two equal names wins, a missing or null name is not found.
TEST(SceneBuilder, NamedListsAddAndFind) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  struct Ops {
    // Pointers to members let a single loop run the same checks on all five lists.
    int32_t (SceneBuilder::*add)(const char*);
    int32_t (SceneBuilder::*find)(const char*) const;
  } lists[] = {{&SceneBuilder::AddLight, &SceneBuilder::FindLight},
               {&SceneBuilder::AddMesh, &SceneBuilder::FindMesh},
               {&SceneBuilder::AddPlacementSet, &SceneBuilder::FindPlacementSet},
               {&SceneBuilder::AddNameList, &SceneBuilder::FindNameList},
               {&SceneBuilder::AddPath, &SceneBuilder::FindPath}};
  for (const Ops& ops : lists) {
    EXPECT_EQ((build.*ops.add)("a"), 0);
    EXPECT_EQ((build.*ops.add)("b"), 1);
    EXPECT_EQ((build.*ops.add)("a"), 2);
    EXPECT_EQ((build.*ops.find)("a"), 0);
    EXPECT_EQ((build.*ops.find)("b"), 1);
    // Lookup is case sensitive: "B" does not find "b".
    EXPECT_EQ((build.*ops.find)("B"), -1);
    EXPECT_EQ((build.*ops.find)(nullptr), -1);
  }
  EXPECT_EQ(scene.GetLightCount(), 3);
  EXPECT_STREQ(scene.GetLight(1)->name, "b");
  EXPECT_EQ(scene.GetMeshCount(), 3);
  EXPECT_EQ(build.GetPlacementSetCount(), 3);
  EXPECT_STREQ(build.GetPlacementSet(1)->sourceName, "b");
  EXPECT_EQ(build.GetNameListCount(), 3);
  EXPECT_STREQ(build.GetNameList(2)->name, "a");
  EXPECT_EQ(build.GetPathCount(), 3);
  // Index 3 is past the three paths, so GetPath returns null.
  EXPECT_EQ(build.GetPath(3), nullptr);
}

TEST(SceneBuilder, ActorSamplesGrowBySixteen) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  EXPECT_EQ(build.FindOrAddActorSample("s0"), 0);
  EXPECT_EQ(scene.actorSamples.Capacity(), 16);
  // Asking again for an existing name returns its index and adds nothing.
  EXPECT_EQ(build.FindOrAddActorSample("s0"), 0);
  for (int i = 1; i < 15; ++i) EXPECT_EQ(build.FindOrAddActorSample(("s" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(scene.actorSamples.Capacity(), 16);
  // The sixteenth would fill the list: it doubles first.
  EXPECT_EQ(build.FindOrAddActorSample("s15"), 15);
  EXPECT_EQ(scene.actorSamples.Capacity(), 32);
  EXPECT_EQ(build.GetActorSampleCount(), 16);
  EXPECT_EQ(build.FindActorSample("s7"), 7);
}

TEST(SceneBuilder, ActorObjectsGoIntoNamedSectors) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  EXPECT_EQ(build.AddActorObject("east", "tree", "oak", Vector3(1, 2, 3), 0.5f), 0);
  EXPECT_EQ(build.AddActorObject("west", "bush", "oak", Vector3(0, 0, 0), 1.0f), 0);
  // The returned number is the object's index within its sector. intValue records the sample
  // index: "oak" is sample 0 and "stone" is sample 1.
  EXPECT_EQ(build.AddActorObject("east", "rock", "stone", Vector3(4, 0, 0), 2.0f), 1);
  ASSERT_EQ(scene.GetActorSectorCount(), 2);
  ASSERT_EQ(scene.GetActorSampleCount(), 2);
  const ActorSector* east = scene.GetActorSector(0);
  EXPECT_STREQ(east->name, "east");
  ASSERT_EQ(east->ObjectCount(), 2);
  EXPECT_STREQ(east->Object(1)->name, "rock");
  EXPECT_EQ(east->Object(1)->intValue, 1);
  EXPECT_EQ(east->Object(1)->floatValue, 2.0f);
  EXPECT_EQ(scene.GetActorSector(1)->Object(0)->intValue, 0);
  // An unnamed sector is never found by name.
  EXPECT_EQ(build.AddActorSector(), 2);
  EXPECT_EQ(scene.GetActorSector(2)->name, nullptr);
}

TEST(SceneBuilder, SectorBounds) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  build.AddActorObject("one", "o", "s", Vector3(1, 2, 3), 0.5f);
  build.AddActorObject("two", "a", "s", Vector3(0, 0, 0), 1.0f);
  build.AddActorObject("two", "b", "s", Vector3(4, 0, 0), 1.0f);
  const int32_t none = build.AddActorSector();
  scene.GetActorSector(none)->position = Vector3(9, 9, 9);
  scene.GetActorSector(none)->value = 7.0f;
  // Each sector's box spans its objects' positions plus or minus their values. Sector two spans
  // (-1,-1,-1) to (5,1,1), giving centre (2,0,0) and a value of 3, half the box's width along x. A
  // sector without objects keeps what was set on it.
  build.ComputeSectorBounds();
  const ActorSector* one = scene.GetActorSector(0);
  EXPECT_EQ(one->position.x, 1.0f);
  EXPECT_EQ(one->position.y, 2.0f);
  EXPECT_EQ(one->position.z, 3.0f);
  EXPECT_EQ(one->value, 0.5f);
  const ActorSector* two = scene.GetActorSector(1);  // box (-1,-1,-1) to (5,1,1)
  EXPECT_EQ(two->position.x, 2.0f);
  EXPECT_EQ(two->position.y, 0.0f);
  EXPECT_EQ(two->value, 3.0f);
  EXPECT_EQ(scene.GetActorSector(none)->position.x, 9.0f);
  EXPECT_EQ(scene.GetActorSector(none)->value, 7.0f);
}

// Meshes of one element: a kind-3 material sorts after the others; the
// others are grouped by material; meshes of several elements or none keep
// their places among them.
TEST(SceneBuilder, MeshDrawingOrder) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  // Materials 0, 1 and 2 are solid (kind 1), glass (kind 3) and stone (kind 0), so meshes using
  // material 1 are the kind-3 ones.
  scene.GetMaterial(scene.AddMaterial("solid"))->kind = 1;
  scene.GetMaterial(scene.AddMaterial("glass"))->kind = 3;
  scene.GetMaterial(scene.AddMaterial("stone"))->kind = 0;
  auto mesh = [&](const char* name, std::vector<int32_t> materials) {
    SceneMesh* m = scene.GetMesh(build.AddMesh(name));
    m->SetElementCount(static_cast<int32_t>(materials.size()));
    for (size_t e = 0; e < materials.size(); ++e) m->Element(static_cast<int32_t>(e))->materialIndex = materials[e];
  };
  auto order = [&]() {
    std::string names;
    for (int32_t i = 0; i < scene.GetMeshCount(); ++i) names += std::string(scene.GetMesh(i)->name) + " ";
    return names;
  };
  mesh("window", {1});
  mesh("wall", {2});
  // With 1 as the argument, the order stays as added; with 0, window, which uses glass, moves
  // behind wall.
  build.SortMeshes(1);
  EXPECT_EQ(order(), "window wall ");
  build.SortMeshes(0);
  EXPECT_EQ(order(), "wall window ");
  mesh("floor", {0});
  mesh("pane", {1});
  mesh("door", {2});
  build.SortMeshes(0);
  EXPECT_EQ(order(), "floor wall door window pane ");
  // The mesh list is emptied so the next order is built from new meshes only.
  scene.meshes.Clear(nullptr);
  mesh("glass1", {1});
  mesh("big", {0, 2});
  mesh("stone", {2});
  mesh("nothing", {});
  mesh("solid", {0});
  build.SortMeshes(0);
  EXPECT_EQ(order(), "big solid nothing stone glass1 ");
}

TEST(SceneBuilder, OptionsTableLevelsAndPlacementNames) {
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  build.EnableOptions();
  build.SetSecondOption(5);
  build.SetThirdOption(-2);
  // EnableOptions sets the first option word to 1.
  EXPECT_EQ(scene.optionWords[0], 1);
  EXPECT_EQ(scene.optionWords[1], 5);
  EXPECT_EQ(scene.optionWords[2], -2);
  SceneTable* table = build.SetTable(4);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(scene.table, table);
  EXPECT_EQ(table->entryCount, 4);
  // The table's first list starts zeroed.
  EXPECT_EQ(table->firstList[3], 0u);
  build.SetSplineLength(321.0f);
  EXPECT_EQ(scene.GetSpline()->length, 321.0f);
  SceneAnimation* animation = scene.GetAnimation(scene.AddAnimation("a"));
  EXPECT_EQ(AddLevel(*animation, 3), 0);
  EXPECT_EQ(AddLevel(*animation, 1), 1);
  // AddLevel returns the level's index and stores the given value in intValue.
  EXPECT_EQ(animation->Level(1)->intValue, 1);
  PlacementSet* set = build.GetPlacementSet(build.AddPlacementSet("src.msh"));
  EXPECT_EQ(AddPlacementName(*set, "x"), 0);
  EXPECT_EQ(AddPlacementName(*set, "y"), 1);
  EXPECT_EQ(GetPlacementNameCount(*set), 2);
}

TEST(SceneProperties, TypedValuesAndDefaults) {
  SceneData scene(nullptr);
  // The path one builder adds is found through a second builder over the same scene.
  ScenePath* path = SceneBuilder(scene).GetPath(SceneBuilder(scene).AddPath("p"));
  auto& list = path->properties;
  ASSERT_NE(AddTextProperty(nullptr, list, "name", "river"), nullptr);
  ASSERT_NE(AddIntProperty(nullptr, list, "count", -4), nullptr);
  ASSERT_NE(AddFloatProperty(nullptr, list, "speed", 2.5f), nullptr);
  SceneProperty* bare = AddProperty(nullptr, list, "bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->kind, SceneProperty::kUnset);
  // The duplicate "count" is added as a fifth entry, yet reads still return the first one's -4.
  AddIntProperty(nullptr, list, "count", 99);
  EXPECT_STREQ(GetTextProperty(list, "name"), "river");
  EXPECT_EQ(GetIntProperty(list, "count"), -4);
  EXPECT_EQ(GetFloatProperty(list, "speed"), 2.5f);
  EXPECT_STREQ(GetTextProperty(list, "missing"), "");
  // Reading an int property as text gives the empty string, as a missing name does.
  EXPECT_STREQ(GetTextProperty(list, "count"), "");
  EXPECT_EQ(GetIntProperty(list, "missing"), 0);
  EXPECT_EQ(GetFloatProperty(list, "missing"), 0.0f);
  EXPECT_EQ(FindProperty(list, "speed")->kind, SceneProperty::kFloat);
  EXPECT_EQ(list.Count(), 5);
}

TEST(SceneElementBuilder, EqualVerticesAreWelded) {
  SceneElement element(nullptr);
  std::vector<uint8_t> a = scenesamples::VertexBytes(3, 1.0f);
  std::vector<uint8_t> b = scenesamples::VertexBytes(3, 2.0f);
  // The first vertex gives the element room for 256, and byte-equal vertices return the earlier
  // index.
  EXPECT_EQ(FindOrAddVertex(element, a.data(), a.size()), 0);
  EXPECT_EQ(element.vertexCapacity, 256);
  EXPECT_EQ(FindOrAddVertex(element, b.data(), b.size()), 1);
  EXPECT_EQ(FindOrAddVertex(element, a.data(), a.size()), 0);
  EXPECT_EQ(element.vertexCount, 2);
  // 254 more distinct vertices: the 256th moves the capacity to 512.
  for (int i = 2; i < 255; ++i) {
    std::vector<uint8_t> v = scenesamples::VertexBytes(3, 10.0f + i);
    ASSERT_EQ(FindOrAddVertex(element, v.data(), v.size()), i);
  }
  EXPECT_EQ(element.vertexCapacity, 256);
  std::vector<uint8_t> last = scenesamples::VertexBytes(3, 1000.0f);
  EXPECT_EQ(FindOrAddVertex(element, last.data(), last.size()), 255);
  EXPECT_EQ(element.vertexCapacity, 512);
  // The 24 bytes compared are the whole vertex VertexBytes(3, ...) makes.
  EXPECT_EQ(std::memcmp(element.Vertex(1), b.data(), 24), 0);
  LogCapture log;
  // A 36-byte vertex does not match the element's stride, so it is refused and the count stays
  // 256.
  EXPECT_EQ(FindOrAddVertex(element, a.data(), 36), -1);  // not the element's stride
  EXPECT_EQ(element.vertexCount, 256);
}

// Components land at the offsets of the layout: position, normal, colour,
// texture coordinates, each only when the layout has it.
TEST(SceneElementBuilder, SourceVertexInEveryLayout) {
  SourceVertex source;
  source.position = Vector3(1, 2, 3);
  source.normal = Vector3(4, 5, 6);
  source.colour = 0x80112233u;
  source.u = 7.0f;
  source.v = 8.0f;
  const struct {
    int32_t layout;
    int32_t stride, normalAt, colourAt, texAt;
  } cases[] = {{0, 12, -1, -1, -1}, {1, 20, -1, -1, 12}, {2, 16, -1, 12, -1}, {3, 24, -1, 12, 16},
               {4, 24, 12, -1, -1}, {5, 32, 12, -1, 24}, {6, 28, 12, 24, -1}, {7, 36, 12, 24, 28}};
  for (const auto& c : cases) {
    SceneElement element(nullptr);
    element.layout = c.layout;
    ASSERT_EQ(element.Stride(), c.stride);
    element.SetVertexCount(1);
    ASSERT_TRUE(SetVertex(element, 0, source));
    const uint8_t* v = element.Vertex(0);
    EXPECT_EQ(std::memcmp(v, &source.position, 12), 0) << c.layout;
    if (c.normalAt >= 0) {
      EXPECT_EQ(std::memcmp(v + c.normalAt, &source.normal, 12), 0) << c.layout;
    }
    if (c.colourAt >= 0) {
      EXPECT_EQ(std::memcmp(v + c.colourAt, &source.colour, 4), 0) << c.layout;
      EXPECT_EQ(ColourOffset(c.layout), c.colourAt);
    }
    if (c.texAt >= 0) {
      const float uv[2] = {7.0f, 8.0f};
      EXPECT_EQ(std::memcmp(v + c.texAt, uv, 8), 0) << c.layout;
      EXPECT_EQ(TexCoordOffset(c.layout), c.texAt);
    }
    // Index 1 lies past the single vertex, so it is refused.
    EXPECT_FALSE(SetVertex(element, 1, source));
  }
}

TEST(SceneElementBuilder, Faces) {
  SceneElement element(nullptr);
  element.SetVertexCount(3);
  // AddFace returns the new face count, not the face's index.
  EXPECT_EQ(AddFace(element, 0, 1, 2), 1);
  EXPECT_EQ(element.faceCapacity, 256);
  EXPECT_EQ(AddFace(element, 2, 1, 0), 2);
  uint16_t face[3];
  ASSERT_TRUE(GetFace(element, 1, face));
  EXPECT_EQ(face[0], 2);
  EXPECT_EQ(face[2], 0);
  EXPECT_FALSE(GetFace(element, 2, face));
  EXPECT_FALSE(GetFace(element, -1, face));
  LogCapture log;
  // An index that names no vertex is refused and adds no face.
  EXPECT_EQ(AddFace(element, 0, 1, 3), -1);  // vertex 3 does not exist
  EXPECT_EQ(element.faceCount, 2);
  for (int i = 2; i < 255; ++i) AddFace(element, 0, 0, 0);
  EXPECT_EQ(element.faceCapacity, 256);
  // The 256th face doubles the capacity to 512 and leaves earlier faces as they were.
  EXPECT_EQ(AddFace(element, 1, 1, 1), 256);
  EXPECT_EQ(element.faceCapacity, 512);
  ASSERT_TRUE(GetFace(element, 1, face));
  EXPECT_EQ(face[0], 2);
}

}  // namespace
