// Scene files become scene objects: textures, materials and lights as
// renderer records, every module of every level as drawables, and the
// upload, release and draw chains as the recording renderer sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SceneObjectFixtures.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneObject.h"
#include "scene/SceneProperty.h"

namespace {

using Calls = std::vector<std::string>;

// Each test gets its own scratch directory for scene files and a renderer that records every call
// it executes as one text line.
struct SceneObjectTest : testing::Test {
  ScratchDir dir;
  CapsRecordingGraphic renderer;

  // Returns the full path so it can be passed straight to the SceneObject constructor. Writing the
  // same name again replaces the earlier file.
  std::string Write(const SceneSpec& spec, const std::string& name = "object.msh") {
    WriteWholeFile(dir / name, WriteScene(spec));
    return dir / name;
  }
  // The call log is cleared first, so the result holds only this chain's calls and nothing sent
  // during construction or by an earlier chain.
  Calls Run(GraphicCommand* chain) {
    renderer.ClearCalls();
    renderer.Execute(chain);
    return renderer.Calls();
  }
};

// One textured material, one animation with one level at (10, 0, 0) holding
// a frame module of two frames (one triangle, then two) and a matrix module
// of two matrices (the second moves x by 3).
SceneSpec TwoModuleScene(const std::string& texture) {
  SceneSpec spec;
  spec.textures = {texture};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  ModuleSpec frames;
  frames.name = "legs";
  // The second frame has six positions, which makes two triangles. That is why, after Animate, the
  // draw shows two faces.
  frames.frames = {{Triangle(0)}, {ItemGeometry{{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                                 Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}}}};
  frames.materials = {0};
  ModuleSpec body;
  body.name = "body";
  body.matrixModule = true;
  body.matrices.resize(2);
  // In the expected draw this 3 adds to the level's x of 10, giving "SetWorld 13 0 0" once the
  // second matrix is current.
  body.matrices[1].m[3][0] = 3.0f;
  body.frames = {{Triangle(0)}};
  body.materials = {0};
  LevelSpec level;
  // There is one frame vector per frame. The first, x = 10, is where the level block places the
  // level.
  level.frameVectors = {Vector3(10, 0, 0), Vector3(11, 0, 0)};
  level.modules = {frames, body};
  spec.animations = {AnimationSpec{"walk", 2.0f, {level}, {}}};
  return spec;
}

TEST_F(SceneObjectTest, ChainsUploadDrawAndRelease) {
  WriteWholeFile(dir / "wood.tga", TgaBytes(2, 2));
  const std::string file = Write(TwoModuleScene(dir / "wood.tga"));
  {
    SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
    ASSERT_TRUE(object.Loaded());
    // Built to upload later: nothing was sent.
    EXPECT_TRUE(renderer.Calls().empty());
    ASSERT_EQ(object.AnimationCount(), 1);
    // There are three meshes: the frame module's two frames (3 and 6 vertices) and then the matrix
    // module's single frame (3 vertices). They are numbered in module order, then frame order.
    EXPECT_EQ(Run(object.UploadChain()), (Calls{"UploadMesh 0 indexed 3 vertices",
                                                "UploadMesh 1 indexed 6 vertices",
                                                "UploadMesh 2 indexed 3 vertices"}));
    // Textures upload through the material set's own chain, not the object's. The 2x2 size is the
    // one given to TgaBytes.
    EXPECT_EQ(Run(object.Materials()->UploadChain()), (Calls{"CreateTexture 0 2x2", "UploadTexture 0"}));

    // The level block places the level at its first frame vector; the frame
    // module shows frame 0, the matrix module pushes its first matrix.
    LodInstance* level = object.Animation(0)->Level(0);
    // The frame module brings the light definition (count 0, since no lights were given) and draws
    // its one triangle with the 24-byte default stride. The matrix module sets the world to level
    // plus identity matrix, draws, then issues a closing SetWorld 10 0 0.
    EXPECT_EQ(Run(level->DrawBlock()),
              (Calls{"SetWorld 10 0 0", "DefineLights 1 count 0", "ApplyMaterial blend 4 cull 1 stages 1",
                     "DrawMesh list indexed 1 faces stride 24", "SetWorld 10 0 0",
                     "ApplyMaterial blend 4 cull 1 stages 1", "DrawMesh list indexed 1 faces stride 24",
                     "SetWorld 10 0 0"}));
    // 0.05 s at 24 frames per second is frame 1 of both modules.
    object.Animate(0.05f);
    // Only counts are checked here, so the order of calls in the second frame's block is left
    // open.
    const Calls second = Run(level->DrawBlock());
    // Frame 1 of the frame module holds two triangles, and the matrix module's second matrix adds
    // 3 to x.
    EXPECT_EQ(std::count(second.begin(), second.end(), "DrawMesh list indexed 2 faces stride 24"), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), "SetWorld 13 0 0"), 1);

    // Meshes are released in the same order they were uploaded, 0 to 2.
    EXPECT_EQ(Run(object.ReleaseChain()),
              (Calls{"ReleaseMesh 0 indexed", "ReleaseMesh 1 indexed", "ReleaseMesh 2 indexed"}));
    EXPECT_EQ(Run(object.Materials()->ReleaseChain()), Calls{"ReleaseTexture 0"});
    // The log is cleared so that the check after the block sees only what the destructor sends.
    renderer.ClearCalls();
  }
  // An object that uploads later leaves the release to its owner.
  EXPECT_TRUE(renderer.Calls().empty());
}


// One animation, one level, one module of the given frames with items of
// the given materials and layouts.
SceneSpec OneModuleScene(std::vector<std::vector<ItemGeometry>> frames, std::vector<int32_t> materials,
                         std::vector<int32_t> layouts, std::vector<MaterialSpec> materialSpecs) {
  SceneSpec spec;
  spec.materials = std::move(materialSpecs);
  ModuleSpec module;
  module.frames = std::move(frames);
  module.materials = std::move(materials);
  // An empty layouts list leaves every item with the default layout, which draws with stride 24.
  module.layouts = std::move(layouts);
  LevelSpec level;
  // One zero frame vector is added per module frame, so the level's frame count matches the
  // module's.
  level.frameVectors.assign(module.frames.size(), Vector3());
  level.modules = {module};
  spec.animations = {AnimationSpec{"a", 1.0f, {level}, {}}};
  return spec;
}

// Every three points make one triangle, so six points give two faces.
ItemGeometry Triangles(std::initializer_list<Vector3> points) { return ItemGeometry{points}; }

// Op codes are collected along the next links. The limit bounds the walk, because a chain may run
// on into following blocks, as a module block runs into the next module's.
std::vector<int32_t> Ops(GraphicCommand* chain, int limit = 64) {
  std::vector<int32_t> ops;
  for (GraphicCommand* c = chain; c && limit-- > 0; c = c->next) ops.push_back(c->op);
  return ops;
}

// The three item layouts, 3, 7 and 1, give three vertex formats, and the draw block shows the
// matching strides of 24, 36 and 20 bytes.
TEST_F(SceneObjectTest, VertexFormatFollowsTheItemLayout) {
  const std::string file =
      Write(OneModuleScene({{Triangle(), Triangle(), Triangle()}}, {0, 0, 0}, {3, 7, 1}, {MaterialSpec{"m"}}));
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  ModuleInstance* module = object.Animation(0)->Level(0)->Module(0);
  ASSERT_EQ(module->ElementCount(), 3);
  EXPECT_EQ(module->Element(0, 0)->Shader().vertexFormat, 0x142u);
  EXPECT_EQ(module->Element(0, 1)->Shader().vertexFormat, 0x152u);
  // Texture coordinates only: the format describes the 20 bytes there are.
  EXPECT_EQ(module->Element(0, 2)->Shader().vertexFormat, 0x102u);
  // All three items belong to one frame, so one draw block applies a material and draws once for
  // each, in item order.
  EXPECT_EQ(Run(object.Animation(0)->Level(0)->DrawBlock()),
            (Calls{"SetWorld 0 0 0", "DefineLights 1 count 0", "ApplyMaterial blend 4 cull 1 stages 1",
                   "DrawMesh list indexed 1 faces stride 24", "ApplyMaterial blend 4 cull 1 stages 1",
                   "DrawMesh list indexed 1 faces stride 36", "ApplyMaterial blend 4 cull 1 stages 1",
                   "DrawMesh list indexed 1 faces stride 20"}));
}

// Only the material given 3 ("alpha") gets face records and transparency flags, and only when the
// sort argument is 1. The materials given 0 and 2 never do.
TEST_F(SceneObjectTest, BlendedElementsGetFaceSortRecords) {
  const ItemGeometry two = Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 3}, {3, 0, 3}, {0, 3, 3}});
  const std::vector<MaterialSpec> materials = {MaterialSpec{"opaque", 0}, MaterialSpec{"alpha", 3},
                                               MaterialSpec{"tested", 2}};
  const std::string file = Write(OneModuleScene({{two, two, two}}, {0, 1, 2}, {}, materials));
  for (int sort : {1, 0}) {
    SCOPED_TRACE(sort);
    // The two runs differ only in the second-to-last constructor argument, which takes the loop's
    // sort value.
    SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, sort, 0);
    ModuleInstance* module = object.Animation(0)->Level(0)->Module(0);
    MeshBuffer& opaque = module->Element(0, 0)->Mesh();
    MeshBuffer& alpha = module->Element(0, 1)->Mesh();
    MeshBuffer& tested = module->Element(0, 2)->Mesh();
    EXPECT_EQ(opaque.bufferFlags & MESHFLAG_TRANSPARENT, 0u);
    EXPECT_EQ(tested.bufferFlags & MESHFLAG_TRANSPARENT, 0u);
    EXPECT_EQ(opaque.faces, nullptr);
    // With sorting off, the blended element is built like an opaque one: no flags and no face
    // records.
    if (!sort) {
      EXPECT_EQ(alpha.bufferFlags & kTransparentMeshFlags, 0u);
      EXPECT_EQ(alpha.faces, nullptr);
      continue;
    }
    EXPECT_EQ(alpha.bufferFlags & kTransparentMeshFlags, 0x1Cu);
    ASSERT_NE(alpha.faces, nullptr);
    // The expected values scale the point sums by 0.33333f. Face 0's points sum to (1, 1, 0) and
    // face 1's to (3, 3, 9). The mesh centre is the mean of the two face centres.
    const float third = 0.33333f;
    const float c0[3] = {1 * third, 1 * third, 0 * third};
    const float c1[3] = {3 * third, 3 * third, 9 * third};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_FLOAT_EQ(alpha.faces[0]->centre[axis], c0[axis]);
      EXPECT_FLOAT_EQ(alpha.faces[1]->centre[axis], c1[axis]);
      EXPECT_FLOAT_EQ(alpha.centre[axis], (c0[axis] + c1[axis]) / 2);
    }
    // Depths start at -1, since no view has sorted the faces yet.
    EXPECT_EQ(alpha.faces[0]->viewDepth, -1.0f);
    EXPECT_EQ(alpha.faces[1]->faceNumber, 1);
    EXPECT_EQ(alpha.viewDepth, -1.0f);
  }
}

TEST_F(SceneObjectTest, WithoutMaterialsElementsDrawWithNone) {
  const std::string file = Write(OneModuleScene({{Triangle()}}, {1}, {}, {MaterialSpec{"a"}, MaterialSpec{"b", 3}}));
  // With this argument list, materials are not bound to elements, even though the item refers to
  // material 1, which is given 3.
  SceneObject object(nullptr, &renderer, file.c_str(), 16, 0, 0, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  RenderElement* element = object.Animation(0)->Level(0)->Module(0)->Element(0, 0);
  EXPECT_EQ(element->DrawChain()[0].op, GC_SetMaterial);
  // The element still opens its draw chain with a set-material command, but that command carries
  // no material.
  EXPECT_EQ(element->DrawChain()[0].data, nullptr);
  EXPECT_EQ(element->Mesh().bufferFlags & MESHFLAG_TRANSPARENT, 0u);
  // The material records are still made.
  EXPECT_EQ(object.Materials()->MaterialCount(), 2);
}

// Batch counts run from an element to the end of the module's elements. Vertices total 3 + 6 + 3 +
// 3 = 15 from element 0, then 12, 6 and 3. Here the index counts equal the vertex counts, because
// each triangle has three of both.
TEST_F(SceneObjectTest, ModuleBatchesAndChains) {
  // Two frames of two items: vertices 3 + 6 and 3 + 3, faces 1 + 2 and 1 + 1.
  const ItemGeometry six = Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  const std::string same =
      Write(OneModuleScene({{Triangle(), six}, {Triangle(), Triangle()}}, {0, 0}, {}, {}), "same.msh");
  SceneObject object(nullptr, &renderer, same.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  ModuleInstance* module = object.Animation(0)->Level(0)->Module(0);
  ASSERT_EQ(module->ElementFrames(), 2);
  ASSERT_EQ(module->ItemCount(), 2);
  const int32_t expected[4][2] = {{15, 15}, {12, 12}, {6, 6}, {3, 3}};
  for (int e = 0; e < 4; ++e) {
    // e / 2 selects the frame and e % 2 the item within it.
    const MeshBuffer& mesh = module->Element(e / 2, e % 2)->Mesh();
    EXPECT_EQ(mesh.batchVertexCount, expected[e][0]) << e;
    EXPECT_EQ(mesh.batchIndexCount, expected[e][1]) << e;
    EXPECT_EQ(mesh.bufferFlags & MESHFLAG_DEVICE_BUFFER, MESHFLAG_DEVICE_BUFFER);
  }
  // The items' geometry lies one after the other in the module's data.
  EXPECT_EQ(module->Element(0, 1)->Mesh().vertices, module->Element(0, 0)->Mesh().vertices + 3 * 24);
  // Frame 0 holds 1 + 2 faces, which is 9 indices, so frame 1's first item begins 3 * 3 indices
  // in.
  EXPECT_EQ(module->Element(1, 0)->Mesh().indices, module->Element(0, 0)->Mesh().indices + 3 * 3);

  // Upload and release chains run through all four elements, draw chains
  // through one frame's.
  EXPECT_EQ(Ops(module->UploadHead()), (std::vector<int32_t>{92}));
  // Each element adds three ops, and its group links into the next element's, so the chain from
  // element (0, 0) covers all four.
  EXPECT_EQ(Ops(module->Element(0, 0)->UploadChain()),
            (std::vector<int32_t>{0, 63, 69, 0, 63, 69, 0, 63, 69, 0, 63, 69}));
  EXPECT_EQ(Ops(module->Element(0, 0)->ReleaseChain()),
            (std::vector<int32_t>{0, 73, 65, 0, 73, 65, 0, 73, 65, 0, 73, 65}));
  // Op 58 is GC_SetMaterial, since it is the first draw op. A frame's draw chain runs through both
  // of its items and stops there, so frame 1 starts a chain of its own.
  EXPECT_EQ(Ops(module->Element(0, 0)->DrawChain()), (std::vector<int32_t>{58, 77, 58, 77}));
  EXPECT_EQ(Ops(module->Element(1, 0)->DrawChain()), (std::vector<int32_t>{58, 77, 58, 77}));
  // A frame module's draw block: lights and the current frame.
  EXPECT_EQ(Ops(module->DrawBlock()), (std::vector<int32_t>{0, 0, 0, 84, 92, 0, 0, 0}));
  EXPECT_EQ(module->DrawBlock()[4].data, module->Element(0, 0)->DrawChain());

  // Items of different layouts are not batched.
  const std::string mixed = Write(OneModuleScene({{Triangle(), Triangle()}}, {0, 0}, {3, 7}, {}), "mixed.msh");
  SceneObject other(nullptr, &renderer, mixed.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  const MeshBuffer& first = other.Animation(0)->Level(0)->Module(0)->Element(0, 0)->Mesh();
  // Layouts 3 and 7 differ, so the first element gets no batch counts.
  EXPECT_EQ(first.batchVertexCount, 0);
  EXPECT_EQ(first.batchIndexCount, 0);
}

TEST_F(SceneObjectTest, LargeModulesAreNotBatched) {
  // 21846 triangles: 65538 vertices, past what one batch may hold.
  ItemGeometry big;
  // 21846 triangles of 3 vertices each give 65538 vertices in all.
  for (int i = 0; i < 21846; ++i) {
    big.positions.push_back(Vector3(static_cast<float>(i), 0, 0));
    big.positions.push_back(Vector3(static_cast<float>(i) + 1, 0, 0));
    big.positions.push_back(Vector3(static_cast<float>(i), 1, 0));
  }
  // Face indices are 16 bits: the writer numbers them per item, so split the
  // triangles over items of at most 65535 vertices.
  ItemGeometry rest;
  // The last two triangles (6 vertices) move to a second item, leaving 65532 in the first. The
  // module total is still 65538.
  rest.positions.assign(big.positions.end() - 3 * 2, big.positions.end());
  big.positions.resize(big.positions.size() - 3 * 2);
  const std::string file = Write(OneModuleScene({{big, rest}}, {0, 0}, {}, {}));
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  const MeshBuffer& mesh = object.Animation(0)->Level(0)->Module(0)->Element(0, 0)->Mesh();
  EXPECT_EQ(mesh.vertexCount, 65532);
  // The first element holds its 65532 vertices but gets no batch, because the module's total of
  // 65538 is too large for one.
  EXPECT_EQ(mesh.batchVertexCount, 0);
}

TEST_F(SceneObjectTest, MatrixModuleBlockAndLights) {
  SceneSpec spec;
  ModuleSpec body;
  body.matrixModule = true;
  body.matrices.resize(3);
  body.frames = {{Triangle()}};
  body.materials = {0};
  // Light 1 turns on slot 1, and light 5 is dropped.
  body.lights = {1, 5};  // 5 is past the four lights of a set
  ModuleSpec bare;      // no items: nothing to draw
  bare.name = "bare";
  LevelSpec level;
  level.frameVectors = {Vector3(), Vector3(), Vector3()};
  level.modules = {body, bare};
  spec.animations = {AnimationSpec{"a", 1.0f, {level}, {}}};
  const std::string file = Write(spec);
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  LodInstance* lod = object.Animation(0)->Level(0);
  ASSERT_EQ(lod->ModuleCount(), 2);
  ModuleInstance* module = lod->Module(0);
  EXPECT_TRUE(module->IsMatrixModule());
  EXPECT_EQ(module->MatrixCount(), 3);
  // The walk is limited to 8 ops because the last entry links on into the next module's block.
  EXPECT_EQ(Ops(module->DrawBlock(), 8), (std::vector<int32_t>{33, 0, 35, 84, 92, 0, 34, 0}));
  EXPECT_EQ(module->DrawBlock()[7].next, lod->Module(1)->DrawBlock());
  // A module with no items still has an eight-entry block, with every op 0.
  EXPECT_EQ(Ops(lod->Module(1)->DrawBlock()), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
  // The level's block starts with op 30 and then calls the first module's block.
  EXPECT_EQ(Ops(lod->DrawBlock(), 2), (std::vector<int32_t>{30, 92}));
  const LightSelection& lights = module->Lights();
  // The selection refers to the object's first light set, and only slot 1 is on.
  EXPECT_EQ(lights.set, object.Lights().First());
  EXPECT_EQ(lights.on[0], 0);
  EXPECT_EQ(lights.on[1], 1);
  EXPECT_EQ(lights.on[2], 0);
  EXPECT_EQ(lights.on[3], 0);
}

TEST_F(SceneObjectTest, LevelBoundsAndAnimationRecords) {
  SceneSpec spec = OneModuleScene({{Triangle()}}, {0}, {}, {});
  LevelSpec level = spec.animations[0].levels[0];
  level.boxMin = Vector3(-1, -2, -3);
  level.boxMax = Vector3(1, 2, 5);
  level.frameVectors = {Vector3(10, 0, 0)};
  spec.animations[0].levels = {level, level};
  // The culling descriptor is found by its property name, here in second place, and keeps its
  // value of 7. The second animation has no properties, so it gets none.
  spec.animations[0].intProperties = {{"other", 1}, {"brim_cm2_cullingdesc", 7}};
  spec.animations.push_back(AnimationSpec{"plain", 0.0f, {level}, {}});
  const std::string file = Write(spec);
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  ASSERT_EQ(object.AnimationCount(), 2);
  AnimationInstance* animation = object.Animation(0);
  EXPECT_STREQ(animation->Name(), "a");
  EXPECT_EQ(animation->Duration(), 1.0f);
  ASSERT_NE(animation->CullingDescriptor(), nullptr);
  EXPECT_EQ(animation->CullingDescriptor()->intValue, 7);
  EXPECT_EQ(object.Animation(1)->CullingDescriptor(), nullptr);

  // The box around the first frame vector, kept relative to its centre.
  LodInstance* lod = animation->Level(0);
  // The centre is the frame vector (10, 0, 0) plus the box middle (0, 0, 1). Keeping the box
  // relative to it gives z from -3 - 1 = -4 to 5 - 1 = 4.
  EXPECT_EQ(lod->centre, Vector3(10, 0, 1));
  EXPECT_EQ(lod->boxMin, Vector3(-1, -2, -4));
  EXPECT_EQ(lod->boxMax, Vector3(1, 2, 4));
  // The radius is half the box diagonal: the box spans (2, 4, 8), so it is sqrt(4 + 16 + 64) / 2.
  EXPECT_FLOAT_EQ(lod->radius, std::sqrt(4.0f + 16.0f + 64.0f) / 2.0f);
  EXPECT_EQ(lod->frameCount, 1);
  EXPECT_EQ(lod->levelMatrix.m[3][0], 10.0f);
  EXPECT_EQ(lod->levelMatrix.m[0][0], 1.0f);

  // The object's upload chain calls each animation's, which calls each level's.
  EXPECT_EQ(Ops(object.UploadChain()), (std::vector<int32_t>{92, 92}));
  EXPECT_EQ(object.UploadChain()[0].data, animation->UploadChain());
  EXPECT_EQ(Ops(animation->UploadChain()), (std::vector<int32_t>{92, 92}));
  EXPECT_EQ(animation->UploadChain()[1].data, animation->Level(1)->UploadHead());
  EXPECT_EQ(Ops(object.ReleaseChain()), (std::vector<int32_t>{92, 92}));
  // Three meshes are uploaded: one per level, over the first animation's two levels and the second
  // animation's one.
  EXPECT_EQ(Run(object.UploadChain()).size(), 3u);
}
}  // namespace
