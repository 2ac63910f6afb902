// The scene data model: lists, look-ups, default animations from meshes, the
// merge into "World", bounds and the release of source geometry.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "core/MemoryBlock.h"

// Returns the bytes of the full scene built in the scene file test, so the memory tests below load
// the same sections that test checks record by record.
std::string FullSceneForTests();

namespace {

// Appends a mesh of one triangle per material index, moved by offset.
SceneMesh* AddMesh(SceneData& scene, const char* name, std::initializer_list<int32_t> materials,
                   const Vector3& offset, bool normals = false) {
  // The mesh is made in the scene's block and is given that block as well, so the managed-block
  // tests count its storage with the scene's.
  SceneMesh* mesh = SceneNew<SceneMesh>(scene.block, scene.block);
  mesh->SetName(name);
  // One element per listed material, in the listed order; the default-animation test uses that
  // order to see elements sorted into items by material.
  mesh->SetElementCount(static_cast<int32_t>(materials.size()));
  int32_t e = 0;
  for (int32_t material : materials) {
    SceneElement* element = mesh->Element(e++);
    element->materialIndex = material;
    element->SetNormals(normals);
    element->SetVertexCount(3);
    // Each element is the same triangle, offset + (0,0,0), (2,0,0) and (0,4,0), so the elements of
    // one mesh differ only by material index.
    element->SetPosition(0, offset + Vector3(0, 0, 0));
    element->SetPosition(1, offset + Vector3(2, 0, 0));
    element->SetPosition(2, offset + Vector3(0, 4, 0));
    element->SetFaceCount(1);
    // The single face uses the three vertices in order.
    element->faces[0] = 0;
    element->faces[1] = 1;
    element->faces[2] = 2;
  }
  // The centre is the offset and the box is the triangle's extent: an offset of (3,0,0) gives a
  // box from (3,0,0) to (5,4,0).
  mesh->centre = offset;
  mesh->boxMin = offset;
  mesh->boxMax = offset + Vector3(2, 4, 0);
  // Appended last, so meshes keep the order of the AddMesh calls, and the default animation's
  // frames follow that order.
  scene.meshes.Append(scene.block, mesh);
  return mesh;
}

// Names need not be unique here, and the list capacity jumps only when the 33rd entry is added.
TEST(SceneData, ListsGrowToThirtyTwoThenDouble) {
  SceneData scene(nullptr);
  EXPECT_EQ(scene.AddMaterial("m0"), 0);
  EXPECT_EQ(scene.materials.Capacity(), 32);
  for (int i = 1; i < 32; ++i) scene.AddMaterial("m");
  EXPECT_EQ(scene.materials.Capacity(), 32);
  // Capacity goes from 32 to 64 only on the 33rd add, which gets index 32.
  EXPECT_EQ(scene.AddMaterial("m32"), 32);
  EXPECT_EQ(scene.materials.Capacity(), 64);
  EXPECT_EQ(scene.FindMaterial("m32"), 32);
  // Thirty-one materials are named "m", and the look-up answers the first of them, index 1.
  EXPECT_EQ(scene.FindMaterial("m"), 1);
  // A null name matches nothing and gives -1.
  EXPECT_EQ(scene.FindMaterial(nullptr), -1);
  EXPECT_EQ(scene.AddTexture("t", 77), 0);
  EXPECT_EQ(scene.GetTexture(0)->tag, 77);
  // A new animation has no levels, and an index past the list (5, with one animation) answers
  // null.
  EXPECT_EQ(scene.GetAnimation(scene.AddAnimation("a"))->LevelCount(), 0);
  EXPECT_EQ(scene.GetAnimation(5), nullptr);
}

TEST(SceneData, UnsetTextureAnswersNullTga) {
  SceneData scene(nullptr);
  SceneTexture* t = scene.GetTexture(scene.AddTexture("t", 0));
  EXPECT_EQ(t->frameCount, 0);
  // Asking for frame 0 of a texture with no frames fills in "Null.tga" and raises the count to 1,
  // so this look-up changes the texture.
  EXPECT_STREQ(t->FrameName(0), "Null.tga");
  EXPECT_EQ(t->frameCount, 1);
  // Past the count, even by one, the answer is null.
  EXPECT_EQ(t->FrameName(1), nullptr);
  // A frame already set stays.
  EXPECT_TRUE(t->SetFrame(0, "other.tga"));
  // SetFrame still reports success, but the path stays "Null.tga".
  EXPECT_STREQ(t->FramePath(0), "Null.tga");
}

TEST(SceneData, DefaultAnimationTakesEveryMeshAsAFrame) {
  SceneData scene(nullptr);
  AddMesh(scene, "a", {0, 1}, Vector3(1, 0, 0));
  AddMesh(scene, "b", {0, 1}, Vector3(2, 0, 0));
  SceneMesh* last = AddMesh(scene, "c", {1, 0}, Vector3(3, 0, 0));
  last->lightCount = 1;
  last->lights[0] = 6;
  // The three meshes become the frames of one animation with one level and one module, and the
  // scene's mesh list is emptied.
  ASSERT_TRUE(scene.CreateDefaultAnimation("animation", "module", 24.0f));
  EXPECT_EQ(scene.GetMeshCount(), 0);
  ASSERT_EQ(scene.GetAnimationCount(), 1);
  const SceneAnimation* a = scene.GetAnimation(0);
  EXPECT_STREQ(a->name, "animation");
  // Here 72 equals the 3 frames times the rate 24.
  EXPECT_EQ(a->duration, 72.0f);
  ASSERT_EQ(a->LevelCount(), 1);
  const SceneLod* level = a->Level(0);
  EXPECT_EQ(level->frameRate, 24.0f);
  ASSERT_EQ(level->frameCount, 3);
  // Frames hold the mesh centres in mesh order; the third is mesh c's offset.
  EXPECT_EQ(level->frames[2], Vector3(3, 0, 0));
  EXPECT_EQ(level->boxMin, Vector3(3, 0, 0));  // the last mesh's box
  ASSERT_EQ(level->ModuleCount(), 1);
  const SceneModule* m = level->Module(0);
  EXPECT_STREQ(m->name, "module");
  EXPECT_EQ(m->kind, SceneModule::kFrames);
  EXPECT_EQ(m->frameCount, 3);
  // Two items, one per material index found across the meshes' elements.
  EXPECT_EQ(m->itemCount, 2);
  EXPECT_EQ(m->lightCount, 1);  // the first mesh with lights gives them
  ASSERT_EQ(m->frameTableCount, 3);
  // The third mesh's elements come in the other order: each goes to the
  // item of its material.
  const ModuleFrame* f2 = m->Frame(2);
  EXPECT_EQ(f2->vertexCounts[0], 3);
  EXPECT_EQ(f2->vertexCounts[1], 3);
  // Items are laid out frame by frame: before frame 2's item 0 come four items (frames 0 and 1,
  // two each) of 3 vertices at 24 bytes, so 4 × 3 × 24 = 288 bytes.
  EXPECT_EQ(f2->vertexPointers[0], m->vertexData + 4 * 3 * 24);
  // Item 1 of frame 2 is mesh c's first element (material 1), whose first vertex is the offset
  // (3,0,0).
  EXPECT_EQ(PositionAt(f2->vertexPointers[1]), Vector3(3, 0, 0));
  // Face indices are laid out the same way: five triangles of three indices come before frame 2's
  // item 1.
  EXPECT_EQ(f2->facePointers[1], m->faces + 3 * 5);
  EXPECT_TRUE(m->FaceIndicesValid());
}

TEST(SceneData, MismatchedMeshIsNotAddedToTheModule) {
  SceneData scene(nullptr);
  SceneMesh* first = AddMesh(scene, "a", {0}, Vector3());
  SceneMesh* other = AddMesh(scene, "b", {1}, Vector3());
  SceneMesh* normals = AddMesh(scene, "c", {0}, Vector3(), true);
  SceneModule module(nullptr);
  ASSERT_TRUE(module.AddFrameFromMesh(*first));
  // Mesh b's element has material 1 where the module's item has 0, and mesh c has normals; both
  // are refused and leave the module unchanged.
  EXPECT_FALSE(module.AddFrameFromMesh(*other));
  EXPECT_FALSE(module.AddFrameFromMesh(*normals));
  EXPECT_EQ(module.frameCount, 1);
  // 72 bytes is the one accepted frame: 3 vertices of 24 bytes.
  EXPECT_EQ(module.vertexByteCount, 72);
}

TEST(SceneData, NoMeshesNoDefaultAnimation) {
  SceneData scene(nullptr);
  // With no meshes the call still succeeds, but it makes no animation.
  EXPECT_TRUE(scene.CreateDefaultAnimation("animation", "module", 24.0f));
  EXPECT_EQ(scene.GetAnimationCount(), 0);
}

TEST(SceneData, MeshesBecomeOneAnimationEach) {
  SceneData scene(nullptr);
  AddMesh(scene, "tree", {0}, Vector3(5, 0, 0));
  AddMesh(scene, "rock", {1}, Vector3(6, 0, 0));
  // Each mesh becomes an animation under its own name, with one level, one frame and no rate, and
  // the mesh list empties.
  ASSERT_TRUE(scene.MeshesToAnimations());
  EXPECT_EQ(scene.GetMeshCount(), 0);
  ASSERT_EQ(scene.GetAnimationCount(), 2);
  const SceneAnimation* rock = scene.GetAnimation(scene.FindAnimation("rock"));
  EXPECT_EQ(rock->duration, 0.0f);
  EXPECT_EQ(rock->Level(0)->frameRate, 0.0f);
  // The level's position is the mesh centre, (6,0,0).
  EXPECT_EQ(rock->Level(0)->Position(), Vector3(6, 0, 0));
  EXPECT_STREQ(rock->Level(0)->Module(0)->name, "rock");
  EXPECT_EQ(rock->Level(0)->Module(0)->frameCount, 1);
}

TEST(SceneData, MergeIntoWorldJoinsLevelsAndPlacesModules) {
  SceneData scene(nullptr);
  AddMesh(scene, "a", {0}, Vector3());
  AddMesh(scene, "b", {0}, Vector3());
  ASSERT_TRUE(scene.MeshesToAnimations());
  // "a" gets a second level.
  SceneAnimation* a = scene.GetAnimation(0);
  SceneAnimation* b = scene.GetAnimation(1);
  // b's only frame moves to x 10; after the merge this shows up as the translation of b's module
  // matrix.
  b->Level(0)->frames[0] = Vector3(10, 0, 0);
  // Level 0 is copied out first, and both levels of a are then filled from that copy.
  SceneAnimation copy(nullptr);
  ASSERT_TRUE(copy.CopyFrom(*a));
  ASSERT_TRUE(a->SetLevelCount(2));
  ASSERT_TRUE(a->Level(0)->CopyFrom(*copy.Level(0)));
  ASSERT_TRUE(a->Level(1)->CopyFrom(*copy.Level(0)));
  // a's second level moves to z 7.
  a->Level(1)->frames[0] = Vector3(0, 0, 7);

  ASSERT_TRUE(scene.MergeIntoWorld());
  ASSERT_EQ(scene.GetAnimationCount(), 1);
  const SceneAnimation* world = scene.GetAnimation(0);
  EXPECT_STREQ(world->name, "World");
  // The world takes as many levels as the deepest animation, 2 from a; level 1 gets only a's
  // module, since b has one level.
  ASSERT_EQ(world->LevelCount(), 2);
  const SceneLod* l0 = world->Level(0);
  // The merged level has rate 25 and one frame at the origin, although both inputs had rate 0.
  EXPECT_EQ(l0->frameRate, 25.0f);
  ASSERT_EQ(l0->frameCount, 1);
  EXPECT_EQ(l0->frames[0], Vector3());
  ASSERT_EQ(l0->ModuleCount(), 2);
  ASSERT_EQ(world->Level(1)->ModuleCount(), 1);
  const SceneModule* placed = l0->Module(1);
  // A placed module becomes a matrix module whose first matrix carries its animation's frame as
  // the translation in row 3.
  EXPECT_EQ(placed->kind, SceneModule::kMatrices);
  EXPECT_EQ(placed->Matrix(0)->m[3][0], 10.0f);
  EXPECT_EQ(world->Level(1)->Module(0)->Matrix(0)->m[3][2], 7.0f);
  // Bounds through the first matrices: the triangle (0..2, 0..4) at x 0 and
  // at x 10.
  EXPECT_EQ(l0->boxMin, Vector3(0, 0, 0));
  // The maximum x of 12 is the end of b's triangle, 2, plus its shift of 10.
  EXPECT_EQ(l0->boxMax, Vector3(12, 4, 0));
}

TEST(SceneData, MergeLeavesAnimatedScenesAlone) {
  SceneData scene(nullptr);
  AddMesh(scene, "a", {0}, Vector3());
  AddMesh(scene, "b", {0}, Vector3());
  // A scene that already holds an animation with a frame rate is left unmerged, and its animation
  // keeps its name.
  ASSERT_TRUE(scene.CreateDefaultAnimation("animation", "module", 24.0f));
  ASSERT_TRUE(scene.MergeIntoWorld());
  EXPECT_STREQ(scene.GetAnimation(0)->name, "animation");
}

TEST(SceneData, MergeWithOnlyMeshesRecentresThem) {
  SceneData scene(nullptr);
  AddMesh(scene, "a", {0}, Vector3(4, 4, 4));
  // With meshes but no animations, the merge adds a World animation with no levels and recentres
  // each mesh on its box.
  ASSERT_TRUE(scene.MergeIntoWorld());
  ASSERT_EQ(scene.GetAnimationCount(), 1);
  EXPECT_EQ(scene.GetAnimation(0)->LevelCount(), 0);
  const SceneMesh* mesh = scene.GetMesh(0);
  // The box from (4,4,4) to (6,8,4) has its middle at (5,6,4), which replaces the offset (4,4,4)
  // as the centre.
  EXPECT_EQ(mesh->centre, Vector3(5, 6, 4));
  // The box and the vertices then become relative to that centre: (4,4,4) − (5,6,4) = (−1,−2,0).
  EXPECT_EQ(mesh->boxMin, Vector3(-1, -2, 0));
  EXPECT_EQ(mesh->boxMax, Vector3(1, 2, 0));
  EXPECT_EQ(mesh->Element(0)->Position(0), Vector3(-1, -2, 0));
}

TEST(SceneData, ReleaseKeepsFacesOfTransparentMaterials) {
  SceneData scene(nullptr);
  scene.AddMaterial("solid");
  // Material 1 gets kind 5, and mesh b uses it.
  scene.GetMaterial(scene.AddMaterial("glass"))->kind = 5;
  AddMesh(scene, "a", {0}, Vector3());
  AddMesh(scene, "b", {1}, Vector3());
  ASSERT_TRUE(scene.MeshesToAnimations());
  // Releasing with 0 drops both modules' vertex data and the faces of the kind-0 module, but keeps
  // the faces and face counts of the module on the kind-5 material; its vertex pointers become
  // null.
  scene.ReleaseSourceGeometry(0);
  const SceneModule* solid = scene.GetAnimation(0)->Level(0)->Module(0);
  const SceneModule* glass = scene.GetAnimation(1)->Level(0)->Module(0);
  EXPECT_EQ(solid->vertexData, nullptr);
  EXPECT_EQ(solid->faces, nullptr);
  EXPECT_EQ(glass->vertexData, nullptr);
  ASSERT_NE(glass->faces, nullptr);
  EXPECT_EQ(glass->Frame(0)->faceCounts[0], 1);
  EXPECT_EQ(glass->Frame(0)->vertexPointers, nullptr);
  // Releasing with 1 then drops those kept faces too.
  scene.ReleaseSourceGeometry(1);
  EXPECT_EQ(glass->faces, nullptr);
}

// Managed blocks instead of the system heap, for the tests that count what
// a block holds.
struct ManagedBlocks {
  // The mode is saved on construction so the destructor restores it, even when an ASSERT ends the
  // test early.
  uint32_t saved = MemoryBlockGlobalMode;
  ManagedBlocks() { MemoryBlockGlobalMode = MEMBLOCK_MANAGED; }
  ~ManagedBlocks() { MemoryBlockGlobalMode = saved; }
};

TEST(SceneData, EverythingReturnsToAManagedBlock) {
  ManagedBlocks managed;
  // 8 << 20 gives 8 MiB, enough for the full scene and everything built on it.
  MemoryBlock block(MEMBLOCK_MANAGED, 8 << 20, "Scene test block");
  {
    SceneData scene(&block);
    std::string bytes = FullSceneForTests();
    // The full scene loads, then a mesh is added and the default animation, the merge and the
    // release all run on the same scene.
    ASSERT_EQ(scene.LoadBuffer("full.msh", bytes.data(), bytes.size(), 1), 0);
    AddMesh(scene, "a", {0}, Vector3());
    ASSERT_TRUE(scene.CreateDefaultAnimation("animation", "module", 24.0f));
    ASSERT_TRUE(scene.MergeIntoWorld());
    scene.ReleaseSourceGeometry(0);
    EXPECT_GT(block.UsedChunkCount(), 0);
  }
  // Once the inner scope has destroyed the scene, every chunk it took must be back in the block.
  EXPECT_EQ(block.UsedChunkCount(), 0);
}

TEST(SceneData, ExhaustedBlockRefusesTheLoadCleanly) {
  // Blocks too small for the file at every point of the load: the load is
  // refused, the scene keeps nothing of it and everything returns.
  ManagedBlocks managed;
  const std::string bytes = FullSceneForTests();
  LogCapture log;
  int refused = 0;
  // This covers 252 sizes, from 1 KiB up to 64 KiB − 256, in 256-byte steps.
  for (int32_t size = 1024; size < 64 * 1024; size += 256) {
    MemoryBlock block(MEMBLOCK_MANAGED, size, "Small scene block");
    {
      SceneData scene(&block);
      // A nonzero return is a refused load, and the scene must then hold no meshes, animations or
      // textures.
      if (scene.LoadBuffer("full.msh", bytes.data(), bytes.size(), 1) != 0) {
        ++refused;
        EXPECT_EQ(scene.GetMeshCount(), 0);
        EXPECT_EQ(scene.GetAnimationCount(), 0);
        EXPECT_EQ(scene.GetTextureCount(), 0);
      }
    }
    // This is checked for every size, refused or not, once the scene is gone; the size is printed
    // on failure.
    ASSERT_EQ(block.UsedChunkCount(), 0) << size;
  }
  // Some sizes fail, and the largest hold the whole scene.
  EXPECT_GT(refused, 0);
  // Fewer refusals than the 252 sizes means at least one block held the whole scene.
  EXPECT_LT(refused, (64 * 1024 - 1024) / 256);
}

}  // namespace

// Raising a frame module's frame count after its frame tables were built
// grows the count tables; the rows built earlier must follow them.
TEST(SceneData, GrowingCountTablesKeepsBuiltFrameRowsValid) {
  // The block is given the managed mode directly, without the mode guard.
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "module growth");
  {
    SceneModule module(&block);
    ASSERT_TRUE(module.SetKind(SceneModule::kFrames));
    module.SetFrameCount(1);
    ASSERT_TRUE(module.SetItemCount(1));
    ASSERT_TRUE(module.SetFaceCount(1));
    // Room for one item of 3 vertices at that item's stride.
    ASSERT_TRUE(module.SetVertexByteCount(3 * module.ItemStride(0)));
    module.FaceCounts()[0] = 1;
    module.VertexCounts()[0] = 3;
    // The tables are built while there is one frame, so frame 0's row points into count tables of
    // that size.
    ASSERT_TRUE(module.BuildFrameTables());
    // Raising the count to 4 regrows the count tables; frame 0's row must then point at the new
    // tables and still see the counts written earlier.
    module.SetFrameCount(4);
    ASSERT_NE(module.FaceCounts(), nullptr);
    ASSERT_NE(module.Frame(0), nullptr);
    EXPECT_EQ(module.Frame(0)->faceCounts, module.faceCounts);
    EXPECT_EQ(module.Frame(0)->faceCounts[0], 1);
    EXPECT_EQ(module.Frame(0)->vertexCounts[0], 3);
  }
}
