// Scene files written chunk by chunk with the chunk writer and read back:
// every section and every sub-chunk lands in its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SceneTestSupport.h"
#include <sys/stat.h>

#include "core/Directory.h"

namespace {

// Texture section 2 holds three entries: a two-frame texture, a one-file texture and a one-frame
// texture.
void WriteTextures(SceneFileBuilder& b) {
  b.Begin(2).Count(3);
  // Chunk 65 is a framed texture named by its chunk, and its count gives the number of frames.
  b.Begin(65, "grass").Count(2);
  // A 66 frame holding only 69: the text is taken relative to the scene file's directory, so the
  // path gains that directory while the name stays bare.
  b.Begin(66).Begin(69).CountedText("grass0.tga").End().End();
  // A 66 frame starting with 67: the text becomes the path and the name unchanged, the later 69
  // does not replace it, and after the empty 68 the test expects the texture's flag to be 1.
  b.Begin(66)
      .Begin(67).CountedText("abs/grass1.tga").End()
      .Begin(69).CountedText("ignored.tga").End()
      .Empty(68)
      .End();
  b.ListEnd().End();
  // Chunk 64 is a one-file texture whose chunk name is not kept, so the texture has no name and
  // FindTexture("sky") answers -1.
  b.Begin(64, "unused name").CountedText("sky.tga").End();
  // The third texture, "water", at index 2.
  b.Begin(65, "water").Count(1).Begin(66).Begin(69).CountedText("water.tga").End().End().ListEnd().End();
  b.ListEnd().End();
}

// Material section 3 holds two materials, one in each of the forms the reader takes.
void WriteMaterials(SceneFileBuilder& b) {
  b.Begin(3).Count(2);
  // The single-stage form: four int sub-chunks, which the test reads back as kind 4 with one
  // stage.
  b.Begin(48, "mat0").IntChunk(49, 4).IntChunk(50, 99).IntChunk(51, 2).IntChunk(52, 3).End();
  // The stage-list form: 53 announces four 144 stages, but the material keeps three.
  b.Begin(48, "mat1").Begin(53).Count(4);
  // The one stage with all three sub-chunks; the test checks its fields one by one.
  b.Begin(144).IntChunk(145, 1).IntChunk(146, 2).IntChunk(147, 0x04030201).End();
  b.Begin(144).IntChunk(145, 0).End();
  // An empty stage, which keeps the defaults of stages 1 and 2.
  b.Begin(144).End();
  // The fourth stage, past the three that are kept.
  b.Begin(144).IntChunk(145, 9).End();
  b.ListEnd().End().End();
  b.ListEnd().End();
}

void WriteMeshes(SceneFileBuilder& b) {
  // Three 36-byte vertices, because the normals flag comes before them.
  std::string normals;
  AppendVertex(normals, 0, 0, 0, true);
  AppendVertex(normals, 1, 0, 0, true);
  AppendVertex(normals, 0, 1, 0, true);
  b.Begin(1).Count(2);
  // Chunks 17, 18 and 19 give the centre, the box minimum and the box maximum.
  b.Begin(16, "box")
      .Vec3Chunk(17, 1, 2, 3)
      .Vec3Chunk(18, -1, -1, -1)
      .Vec3Chunk(19, 1, 1, 1)
      .Begin(99).Int(5).End();  // not a mesh sub-chunk: skipped
  // Element list 20 holds one element 32: the empty 36 marks normals, then 35 gives material 1.
  b.Begin(20).Count(1).Begin(32).Empty(36).IntChunk(35, 1);
  // Vertex list 34 counts vertices (3), not bytes, and its records are 36 bytes because 36 came
  // first.
  b.Begin(34).Count(3).Bytes(normals.data(), normals.size()).ListEnd().End();
  // Face list 33 counts triangles: one triangle, six bytes holding three 16-bit indices.
  b.Begin(33).Count(1).Bytes(Faces({0, 1, 2}).data(), 6).ListEnd().End();
  b.End().ListEnd().End();
  // The box mesh's light list, chunk 21.
  b.Begin(21).Count(3).Int(4).Int(5).Int(6).ListEnd().End();
  b.End();
  // The plain mesh uses 24-byte vertices and has no 36 chunk and no face list.
  const std::string plain = Vertices24({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}});
  b.Begin(16, "plain").Vec3Chunk(17, 7, 0, 0);
  // Material 0.
  b.Begin(20).Count(1).Begin(32).IntChunk(35, 0);
  b.Begin(34).Count(3).Bytes(plain.data(), plain.size()).ListEnd().End();
  b.End().ListEnd().End();
  b.End();
  b.ListEnd().End();
}

// Spline section 4: length 50 in 81, then 82, six coefficient chunks, a marks list and a marker
// list.
void WriteSpline(SceneFileBuilder& b) {
  b.Begin(4).FloatChunk(81, 50.0f).FloatChunk(82, 1.0f);
  // Chunks 84 to 89 alternate between the two curves and step the coefficient: 84 → curve[0][0],
  // 85 → curve[1][0], 86 → curve[0][1], up to 89 → curve[1][2]. Each holds the points (id,0,0) and
  // (id,1,0), so the test can tell the chunks apart.
  for (uint32_t id = 84; id <= 89; ++id) {
    const float base = static_cast<float>(id);
    b.Begin(id).Count(2).Vec3(base, 0, 0).Vec3(base, 1, 0).ListEnd().End();
  }
  // Marks list 90 holds two floats.
  b.Begin(90).Count(2).Float(200.0f).Float(1000.0f).ListEnd().End();
  b.Begin(96).Count(2);
  // Markers are float chunks 224: the chunk name is the marker's name and the value is its
  // position.
  b.FloatChunk(224, 10.0f, "ROUTE_PAVES").FloatChunk(224, 30.0f, "ROUTE_NORMAL");
  b.ListEnd().End();
  b.End();
}

void WriteActors(SceneFileBuilder& b) {
  // Actor samples (section 5) are named, empty 128 chunks; actor sectors (section 6) hold one
  // sector here.
  b.Begin(5).Count(2).Empty(128, "crowd").Empty(128, "flag").ListEnd().End();
  // Sector "stand": 97 gives the position, 98 the value, and 99 its object list.
  b.Begin(6).Count(1).Begin(96, "stand").Vec3Chunk(97, 1, 2, 3).FloatChunk(98, 4.5f);
  b.Begin(99).Count(2);
  // Object 112: 113 gives the int, 114 the position and 115 the float; "dog" has only its name.
  b.Begin(112, "man").IntChunk(113, 7).Vec3Chunk(114, 8, 9, 10).FloatChunk(115, 0.25f).End();
  b.Begin(112, "dog").End();
  b.ListEnd().End();
  b.End().ListEnd().End();
}

void WriteLights(SceneFileBuilder& b) {
  // Light section 7 holds light 160 "sun", with type 3, which is read back as directional.
  b.Begin(7).Count(1).Begin(160, "sun").IntChunk(161, 3);
  // Chunks 162 to 166 give position, direction, ambient, diffuse and specular, in that order.
  b.Vec3Chunk(162, 1, 2, 3).Vec3Chunk(163, 0, -1, 0).Vec3Chunk(164, 0.1f, 0.2f, 0.3f);
  b.Vec3Chunk(165, 0.4f, 0.5f, 0.6f).Vec3Chunk(166, 0.7f, 0.8f, 0.9f);
  b.End().ListEnd().End();
}

void WriteAnimations(SceneFileBuilder& b) {
  // Animation section 8 holds the animation "horse".
  b.Begin(8).Count(1).Begin(176, "horse");
  // The empty 180 chunk's name becomes the second name, and 179 gives the duration.
  b.Empty(180, "second").FloatChunk(179, 2.5f);
  // Property list 178: a 225 int, a 226 float and a 224 text, each named by its chunk.
  b.Begin(178).Count(3).IntChunk(225, 7, "i").FloatChunk(226, 1.5f, "f");
  // The text property takes a raw int length before the text, not the counted form.
  b.Begin(224, "t").RawText("hello").End().ListEnd().End();
  // Level list 177 holds one level 192: 193 gives the int, 194 the frame rate, 195 the box minimum
  // then maximum, 196 the frame centres and 197 the modules.
  b.Begin(177).Count(1).Begin(192);
  b.IntChunk(193, 5).FloatChunk(194, 24.0f);
  b.Begin(195).Vec3(-1, -2, -3).Vec3(1, 2, 3).End();
  b.Begin(196).Count(2).Vec3(10, 0, 0).Vec3(11, 0, 0).ListEnd().End();
  b.Begin(197).Count(2);
  // A frame module: one item, a triangle per frame.
  const std::string legs = Vertices24({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
  // Frame module: the 209 item list comes first so that the count chunks after it apply to its
  // item.
  b.Begin(208, "legs");
  // Item 32 with material 0 (35) and layout 3 (37).
  b.Begin(209).Count(1).Begin(32).IntChunk(35, 0).IntChunk(37, 3).End().ListEnd().End();
  // Face list 213 counts triangles across all frames: two, one per frame, the second reversed.
  b.Begin(213).Count(2).Bytes(Faces({0, 1, 2, 2, 1, 0}).data(), 12).ListEnd().End();
  // Here 212 counts bytes: 6 vertices × 24 = 144.
  b.Begin(212).Count(static_cast<uint32_t>(legs.size())).Bytes(legs.data(), legs.size()).ListEnd().End();
  // 211 gives face counts and 210 vertex counts, one int per frame per item: 1 triangle and 3
  // vertices in each of the two frames.
  b.Begin(211).Bytes(Ints({1, 1}).data(), 8).End();
  b.Begin(210).Bytes(Ints({3, 3}).data(), 8).End();
  // Light list 215 with a single light.
  b.Begin(215).Count(1).Int(0).ListEnd().End();
  b.End();
  // A matrix module: one geometry, a matrix per frame.
  const std::string body = Vertices24({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  // Two 4×4 matrices of 16 floats each; indices 0, 5, 10 and 15 of each lie on the diagonal.
  float matrices[32] = {};
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 4; ++i) matrices[f * 16 + i * 5] = 1.0f;
  // Float 12 of the second matrix is row 3, column 0, and it is read back as Matrix(1)->m[3][0].
  matrices[16 + 12] = 3.0f;  // frame 1 moves by x + 3
  // Matrix module: 214 comes first, and its 128 bytes give a matrix count of 2.
  b.Begin(208, "body");
  b.Begin(214).Bytes(matrices, sizeof matrices).End();
  b.Begin(213).Count(1).Bytes(Faces({0, 1, 2}).data(), 6).ListEnd().End();
  b.Begin(212).Count(static_cast<uint32_t>(body.size())).Bytes(body.data(), body.size()).ListEnd().End();
  // The item comes after the faces and vertices but before the count chunks; it has material 1 and
  // no 37, so its layout takes the default of 3.
  b.Begin(209).Count(1).Begin(32).IntChunk(35, 1).End().ListEnd().End();
  // One count per item, which gives one frame table although there are two matrices.
  b.Begin(211).Bytes(Ints({1}).data(), 4).End();
  b.Begin(210).Bytes(Ints({3}).data(), 4).End();
  b.End();
  b.ListEnd().End();  // 197
  b.End().ListEnd().End();  // 192, 177
  b.End().ListEnd().End();  // 176, 8
}

void WriteNamesPathsTable(SceneFileBuilder& b) {
  // Name list section 10 holds the list "list", whose entries are the names of empty 49 chunks.
  b.Begin(10).Count(1).Begin(48, "list").Count(2).Empty(49, "a").Empty(49, "b").ListEnd().End();
  b.ListEnd().End();
  // Path section 11: the empty 68 gives the second name, 65 the int, 66 the points and 67 the
  // properties.
  b.Begin(11).Count(1).Begin(64, "path").Empty(68, "second").IntChunk(65, 3);
  b.Begin(66).Count(2).Vec3(1, 2, 3).Vec3(4, 5, 6).ListEnd().End();
  b.Begin(67).Count(1).IntChunk(225, 9, "k").ListEnd().End();
  b.End().ListEnd().End();
  // Table 240: the first list 241 has three ints and the second list 242 has two; the table gets
  // three entries, and the third entry of the second list reads 0.
  b.Begin(240);
  b.Begin(241).Count(3).Int(1).Int(2).Int(3).ListEnd().End();
  b.Begin(242).Count(2).Int(4).Int(5).ListEnd().End();
  b.End();
}

// All sections go under one root, with an unknown section between textures and materials.
std::string FullScene() {
  SceneFileBuilder b;
  WriteTextures(b);
  b.Begin(77).Int(1).Int(2).End();  // not a section: skipped
  WriteMaterials(b);
  WriteMeshes(b);
  WriteSpline(b);
  WriteActors(b);
  WriteLights(b);
  WriteAnimations(b);
  WriteNamesPathsTable(b);
  return b.Finish();
}

TEST(SceneFile, EverySectionReadsIntoItsRecords) {
  ScratchDir dir;
  SceneData scene(nullptr);
  // The scene keeps the file's full path within the scratch directory as its file name.
  ASSERT_EQ(LoadFile(scene, dir, "full.msh", FullScene()), 0);
  // Directory-relative texture paths start with the scene file's directory and a slash.
  const std::string textureDir = dir.path + "/";
  EXPECT_STREQ(scene.FileName(), (dir / "full.msh").c_str());

  // Textures: directory-relative, unchanged and one-file frames.
  ASSERT_EQ(scene.GetTextureCount(), 3);
  SceneTexture* grass = scene.GetTexture(0);
  EXPECT_STREQ(grass->name, "grass");
  ASSERT_EQ(grass->frameCount, 2);
  // The 69 frame: directory prefix on the path, bare name.
  EXPECT_EQ(std::string(grass->FramePath(0)), textureDir + "grass0.tga");
  EXPECT_STREQ(grass->FrameName(0), "grass0.tga");
  // The 67 frame: the path and the name are the same text.
  EXPECT_STREQ(grass->FramePath(1), "abs/grass1.tga");
  EXPECT_STREQ(grass->FrameName(1), "abs/grass1.tga");
  EXPECT_EQ(grass->flag, 1);
  SceneTexture* sky = scene.GetTexture(1);
  EXPECT_EQ(sky->name, nullptr);
  EXPECT_STREQ(sky->FramePath(0), "sky.tga");
  // For the one-file texture, the name and the path are the same pointer.
  EXPECT_EQ(sky->FrameName(0), sky->FramePath(0));
  EXPECT_EQ(scene.FindTexture("water"), 2);
  EXPECT_EQ(scene.FindTexture("sky"), -1);

  // Materials: the single-stage form and the stage list (three kept).
  ASSERT_EQ(scene.GetMaterialCount(), 2);
  const SceneMaterial* mat0 = scene.GetMaterial(0);
  EXPECT_EQ(mat0->kind, 4);
  EXPECT_EQ(mat0->stageCount, 1);
  EXPECT_EQ(mat0->stages[0].textureIndex, 2);
  EXPECT_EQ(mat0->stages[0].operation, 4);
  EXPECT_EQ(mat0->stages[0].wrapU, 1);
  EXPECT_EQ(mat0->stages[0].wrapV, 1);
  const SceneMaterial* mat1 = scene.GetMaterial(1);
  EXPECT_EQ(scene.FindMaterial("mat1"), 1);
  EXPECT_EQ(mat1->stageCount, 3);
  EXPECT_EQ(mat1->stages[0].textureIndex, 1);
  EXPECT_EQ(mat1->stages[0].wrapU, 0);
  EXPECT_EQ(mat1->stages[0].wrapV, 1);
  EXPECT_EQ(mat1->stages[0].colorArg1, 1);
  EXPECT_EQ(mat1->stages[0].colorArg2, 2);
  EXPECT_EQ(mat1->stages[0].operation, 3);
  EXPECT_EQ(mat1->stages[0].texCoordGen, 4);
  EXPECT_EQ(mat1->stages[1].textureIndex, 0);
  EXPECT_EQ(mat1->stages[1].colorArg2, 4);  // the default of stages 1 and 2
  // The empty stage keeps texture 0.
  EXPECT_EQ(mat1->stages[2].textureIndex, 0);

  // Meshes.
  ASSERT_EQ(scene.GetMeshCount(), 2);
  const SceneMesh* box = scene.GetMesh(0);
  EXPECT_STREQ(box->name, "box");
  EXPECT_EQ(box->centre, Vector3(1, 2, 3));
  EXPECT_EQ(box->boxMin, Vector3(-1, -1, -1));
  EXPECT_EQ(box->boxMax, Vector3(1, 1, 1));
  EXPECT_EQ(box->lightCount, 2);
  EXPECT_EQ(box->Light(0), 4);
  EXPECT_EQ(box->Light(1), 5);
  ASSERT_EQ(box->ElementCount(), 1);
  const SceneElement* e = box->Element(0);
  EXPECT_TRUE(e->HasNormals());
  // 36 bytes: a 12-byte position, a 12-byte normal, 4 bytes of colour and 8 bytes of texture
  // coordinates, as AppendVertex lays them out.
  EXPECT_EQ(e->Stride(), 36);
  EXPECT_EQ(e->materialIndex, 1);
  ASSERT_EQ(e->vertexCount, 3);
  EXPECT_EQ(e->Position(1), Vector3(1, 0, 0));
  ASSERT_EQ(e->faceCount, 1);
  EXPECT_EQ(e->faces[2], 2);
  const SceneElement* plain = scene.GetMesh(1)->Element(0);
  EXPECT_EQ(plain->Stride(), 24);
  EXPECT_EQ(plain->Position(2), Vector3(0, 0, 2));
  uint32_t colour;
  // The colour sits at byte 12 of a 24-byte vertex, right after the position; memcpy reads it
  // without alignment demands.
  std::memcpy(&colour, plain->Vertex(2) + 12, 4);
  EXPECT_EQ(colour, 0xFFFFFFFFu);

  // Spline: length, both curves' coefficients, marks, markers.
  const SceneSpline* spline = scene.GetSpline();
  EXPECT_EQ(spline->length, 50.0f);
  ASSERT_EQ(spline->pointCount, 2);
  // The index order is curve, coefficient, point: 84 is curve 0, coefficient 0, and its point 1 is
  // (84,1,0).
  EXPECT_EQ(spline->curve[0][0][1], Vector3(84, 1, 0));
  EXPECT_EQ(spline->curve[1][0][0], Vector3(85, 0, 0));
  EXPECT_EQ(spline->curve[0][1][0], Vector3(86, 0, 0));
  EXPECT_EQ(spline->curve[1][1][0], Vector3(87, 0, 0));
  EXPECT_EQ(spline->curve[0][2][0], Vector3(88, 0, 0));
  // 89 is curve 1, coefficient 2, and its point 1 is (89,1,0).
  EXPECT_EQ(spline->curve[1][2][1], Vector3(89, 1, 0));
  ASSERT_EQ(spline->markCount, 2);
  EXPECT_EQ(spline->marks[1], 1000.0f);
  ASSERT_EQ(spline->markerCount, 2);
  EXPECT_STREQ(spline->markers[0].name, "ROUTE_PAVES");
  EXPECT_EQ(spline->markers[1].position, 30.0f);

  // Actors.
  ASSERT_EQ(scene.GetActorSampleCount(), 2);
  EXPECT_STREQ(scene.GetActorSample(1)->name, "flag");
  ASSERT_EQ(scene.GetActorSectorCount(), 1);
  const ActorSector* stand = scene.GetActorSector(0);
  EXPECT_STREQ(stand->name, "stand");
  EXPECT_EQ(stand->position, Vector3(1, 2, 3));
  EXPECT_EQ(stand->value, 4.5f);
  ASSERT_EQ(stand->ObjectCount(), 2);
  EXPECT_STREQ(stand->Object(0)->name, "man");
  EXPECT_EQ(stand->Object(0)->intValue, 7);
  EXPECT_EQ(stand->Object(0)->position, Vector3(8, 9, 10));
  EXPECT_EQ(stand->Object(0)->floatValue, 0.25f);
  EXPECT_STREQ(stand->Object(1)->name, "dog");

  // Lights.
  ASSERT_EQ(scene.GetLightCount(), 1);
  const SceneLight* sun = scene.GetLight(0);
  EXPECT_STREQ(sun->name, "sun");
  EXPECT_EQ(sun->type, SceneLight::kDirectional);
  EXPECT_EQ(sun->position, Vector3(1, 2, 3));
  EXPECT_EQ(sun->direction, Vector3(0, -1, 0));
  EXPECT_EQ(sun->ambient, Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(sun->diffuse, Vector3(0.4f, 0.5f, 0.6f));
  EXPECT_EQ(sun->specular, Vector3(0.7f, 0.8f, 0.9f));

  // Animation, level and both module kinds with their frame tables.
  ASSERT_EQ(scene.GetAnimationCount(), 1);
  EXPECT_EQ(scene.FindAnimation("horse"), 0);
  const SceneAnimation* horse = scene.GetAnimation(0);
  EXPECT_STREQ(horse->secondName, "second");
  EXPECT_EQ(horse->duration, 2.5f);
  ASSERT_EQ(horse->properties.Count(), 3);
  EXPECT_EQ(horse->Property("i")->kind, SceneProperty::kInt);
  EXPECT_EQ(horse->Property("i")->intValue, 7);
  EXPECT_EQ(horse->Property("f")->floatValue, 1.5f);
  EXPECT_STREQ(horse->Property("t")->text, "hello");
  EXPECT_EQ(horse->Property("missing"), nullptr);
  ASSERT_EQ(horse->LevelCount(), 1);
  const SceneLod* level = horse->Level(0);
  // A level past the count answers null.
  EXPECT_EQ(horse->Level(1), nullptr);
  EXPECT_EQ(level->intValue, 5);
  EXPECT_EQ(level->frameRate, 24.0f);
  EXPECT_EQ(level->boxMin, Vector3(-1, -2, -3));
  EXPECT_EQ(level->boxMax, Vector3(1, 2, 3));
  ASSERT_EQ(level->frameCount, 2);
  EXPECT_EQ(level->frames[1], Vector3(11, 0, 0));
  ASSERT_EQ(level->ModuleCount(), 2);

  const SceneModule* legs = level->Module(0);
  EXPECT_STREQ(legs->name, "legs");
  EXPECT_EQ(legs->kind, SceneModule::kFrames);
  EXPECT_EQ(legs->frameCount, 2);
  EXPECT_EQ(legs->lightCount, 1);
  ASSERT_EQ(legs->frameTableCount, 2);
  const ModuleFrame* f1 = legs->Frame(1);
  ASSERT_EQ(f1->itemCount, 1);
  EXPECT_EQ(f1->faceCounts[0], 1);
  EXPECT_EQ(f1->vertexCounts[0], 3);
  // Frame 1's faces start after frame 0's one triangle, three indices in, and its vertices start
  // after frame 0's three 24-byte vertices, 72 bytes in.
  EXPECT_EQ(f1->facePointers[0], legs->faces + 3);
  EXPECT_EQ(f1->vertexPointers[0], legs->vertexData + 72);
  // This is the fourth vertex written, (0,0,5).
  EXPECT_EQ(PositionAt(f1->vertexPointers[0]), Vector3(0, 0, 5));
  // The first index of the reversed triangle.
  EXPECT_EQ(f1->facePointers[0][0], 2);

  const SceneModule* body = level->Module(1);
  EXPECT_EQ(body->kind, SceneModule::kMatrices);
  EXPECT_EQ(body->WordsPerItem(), 1);
  ASSERT_EQ(body->matrixCount, 2);
  // Only frame 1 carries the x + 3 translation; frame 0 is the identity.
  EXPECT_EQ(body->Matrix(1)->m[3][0], 3.0f);
  EXPECT_EQ(body->Matrix(0)->m[3][0], 0.0f);
  // One frame table, from the single count in 210 and in 211.
  ASSERT_EQ(body->frameTableCount, 1);
  EXPECT_EQ(body->itemMaterials[0], 1);
  EXPECT_EQ(body->itemLayouts[0], 3);  // the default
  EXPECT_EQ(body->Frame(0)->vertexCounts[0], 3);

  // Name lists, paths, table.
  ASSERT_EQ(scene.nameLists.Count(), 1);
  EXPECT_STREQ(scene.nameLists.At(0)->name, "list");
  ASSERT_EQ(scene.nameLists.At(0)->count, 2);
  EXPECT_STREQ(scene.nameLists.At(0)->Name(1), "b");
  ASSERT_EQ(scene.paths.Count(), 1);
  const ScenePath* path = scene.paths.At(0);
  EXPECT_STREQ(path->name, "path");
  EXPECT_STREQ(path->secondName, "second");
  EXPECT_EQ(path->intValue, 3);
  ASSERT_EQ(path->pointCount, 2);
  EXPECT_EQ(path->points[1], Vector3(4, 5, 6));
  EXPECT_EQ(FindProperty(path->properties, "k")->intValue, 9);
  ASSERT_NE(scene.table, nullptr);
  ASSERT_EQ(scene.table->entryCount, 3);
  EXPECT_EQ(scene.table->firstList[2], 3u);
  EXPECT_EQ(scene.table->secondList[1], 5u);
  // The second list holds two values, so the third entry reads 0.
  EXPECT_EQ(scene.table->secondList[2], 0u);
}

TEST(SceneFile, CompressedFileReads) {
  ScratchDir dir;
  // Write the compressed form with the chunk writer's file target.
  ChunkWriter writer;
  // Opened on a path with other arguments than the builder's Open, so Close writes the file to
  // disk, returning 0 on success.
  ASSERT_EQ(writer.Open((dir / "packed.msh").c_str(), 1, 0), 0);
  writer.BeginChunk(0, "Mesh export v1.0");
  // One actor-sample section (5), with a count of 1 and one named chunk, closed by WriteEnd.
  writer.BeginChunk(5);
  writer.WriteInt(1);
  writer.BeginChunk(128, "crowd");
  writer.EndChunk();
  writer.WriteEnd();
  writer.EndChunk();
  writer.EndChunk();
  ASSERT_EQ(writer.Close(), 0);
  SceneData scene(nullptr);
  // No directory and mode 1; the file is read back like a plain one.
  ASSERT_EQ(scene.Load((dir / "packed.msh").c_str(), nullptr, 1), 0);
  ASSERT_EQ(scene.GetActorSampleCount(), 1);
  EXPECT_STREQ(scene.GetActorSample(0)->name, "crowd");
}

TEST(SceneFile, EmptyRootGivesEmptyScene) {
  SceneFileBuilder b;
  const std::string bytes = b.Finish();
  SceneData scene(nullptr);
  // A root with no sections loads successfully and leaves the lists empty, the spline at length 0
  // and no table.
  ASSERT_EQ(scene.LoadBuffer("empty.msh", bytes.data(), bytes.size(), 1), 0);
  EXPECT_EQ(scene.GetMeshCount(), 0);
  EXPECT_EQ(scene.GetAnimationCount(), 0);
  EXPECT_EQ(scene.GetSpline()->length, 0.0f);
  EXPECT_EQ(scene.table, nullptr);
}

TEST(SceneFile, DirectoryNameAndPathModes) {
  ScratchDir dir;
  ::mkdir((dir / "maps").c_str(), 0755);
  SceneFileBuilder b;
  b.Begin(2).Count(1).Begin(65, "t").Count(1).Begin(66).Begin(69).CountedText("a.tga").End().End();
  b.ListEnd().End().ListEnd().End();
  const std::string bytes = b.Finish();
  WriteWholeFile(dir / "maps/world.msh", bytes);

  // The name relative to a directory; textures relative to the name's own
  // directory part.
  SceneData relative(nullptr);
  // Mode 1: the name, with a backslash and other letter case than the written maps/world.msh, is
  // read relative to the given directory.
  ASSERT_EQ(relative.Load("maps\\WORLD.msh", dir.path.c_str(), 1), 0);
  // The texture path is the name's directory part, maps\, followed by the texture name.
  EXPECT_STREQ(relative.GetTexture(0)->FramePath(0), "maps\\a.tga");

  // Mode 2: the start directory, then the directory part without its drive.
  SceneData started(nullptr);
  // Loaded from a buffer with mode 2 and a name that carries a drive letter.
  ASSERT_EQ(started.LoadBuffer("C:\\maps\\world.msh", bytes.data(), bytes.size(), 2), 0);
  // The start directory, a slash, the name's directory part without "C:", then the texture name.
  EXPECT_EQ(std::string(started.GetTexture(0)->FramePath(0)),
            std::string(GetStartDirectory()) + "/maps\\a.tga");
  EXPECT_STREQ(started.GetTexture(0)->FrameName(0), "a.tga");

  SceneData missing(nullptr);
  LogCapture log;
  // A missing file returns 1, and the scene still records the requested name.
  EXPECT_EQ(missing.Load("nothing.msh", dir.path.c_str(), 1), 1);
  EXPECT_STREQ(missing.FileName(), "nothing.msh");
}

TEST(SceneFile, SplineGeometrySkippedOnRequest) {
  SceneFileBuilder b;
  WriteSpline(b);
  const std::string bytes = b.Finish();
  SceneData scene(nullptr);
  // Set before the load, so the coefficient chunks 84 to 89 are not read.
  scene.SkipSplineGeometry(1);
  ASSERT_EQ(scene.LoadBuffer("spline.msh", bytes.data(), bytes.size(), 1), 0);
  const SceneSpline* spline = scene.GetSpline();
  EXPECT_EQ(spline->length, 50.0f);
  // No points and null curves, while the length, marks and markers are still read.
  EXPECT_EQ(spline->pointCount, 0);
  EXPECT_EQ(spline->curve[1][0], nullptr);
  EXPECT_EQ(spline->markCount, 2);
  EXPECT_EQ(spline->markerCount, 2);
}

TEST(SceneFile, MarksDefaultToTheMeshCentres) {
  SceneFileBuilder b;
  b.Begin(1).Count(3);
  // Three meshes, each with only a 17 centre.
  for (float x : {4.0f, -2.0f, 9.5f}) b.Begin(16, "m").Vec3Chunk(17, x, 1, 1).End();
  b.ListEnd().End();
  // The spline has a length but no marks list.
  b.Begin(4).FloatChunk(81, 50.0f).End();
  const std::string bytes = b.Finish();
  SceneData scene(nullptr);
  ASSERT_EQ(scene.LoadBuffer("marks.msh", bytes.data(), bytes.size(), 1), 0);
  const SceneSpline* spline = scene.GetSpline();
  // The missing marks are filled one per mesh from the x of its centre: 4, −2 and 9.5.
  ASSERT_EQ(spline->markCount, 3);
  EXPECT_EQ(spline->marks[0], 4.0f);
  EXPECT_EQ(spline->marks[1], -2.0f);
  EXPECT_EQ(spline->marks[2], 9.5f);

  // A spline of length 0 gets none.
  SceneFileBuilder z;
  z.Begin(1).Count(1).Begin(16, "m").Vec3Chunk(17, 4, 1, 1).End().ListEnd().End();
  z.Begin(4).FloatChunk(81, 0.0f).End();
  const std::string zero = z.Finish();
  SceneData flat(nullptr);
  ASSERT_EQ(flat.LoadBuffer("flat.msh", zero.data(), zero.size(), 1), 0);
  // With length 0, no marks are filled in.
  EXPECT_EQ(flat.GetSpline()->markCount, 0);
}

TEST(SceneFile, NormalsFlagAfterTheVerticesKeepsTheirStride) {
  const std::string verts = Vertices24({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  SceneFileBuilder b;
  b.Begin(1).Count(1).Begin(16, "late").Begin(20).Count(1).Begin(32);
  b.Begin(34).Count(3).Bytes(verts.data(), verts.size()).ListEnd().End();
  // Here 36 comes after the vertices, so the 24-byte records already read keep their stride and
  // the element reports no normals.
  b.Empty(36);
  b.End().ListEnd().End().End().ListEnd().End();
  const std::string bytes = b.Finish();
  SceneData scene(nullptr);
  ASSERT_EQ(scene.LoadBuffer("late.msh", bytes.data(), bytes.size(), 1), 0);
  const SceneElement* e = scene.GetMesh(0)->Element(0);
  EXPECT_EQ(e->Stride(), 24);
  EXPECT_FALSE(e->HasNormals());
  EXPECT_EQ(e->Position(2), Vector3(0, 1, 0));
}

TEST(SceneFile, ModuleCountsBeforeItsItemsLeaveNoGeometry) {
  // 210 and 211 before 209: nothing is read for them; the items then have
  // zero counts, as the format's order rule implies.
  const std::string verts = Vertices24({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  SceneFileBuilder b;
  b.Begin(8).Count(1).Begin(176, "a").Begin(177).Count(1).Begin(192);
  b.Begin(196).Count(1).Vec3(0, 0, 0).ListEnd().End();
  b.Begin(197).Count(1).Begin(208, "m");
  b.Begin(211).Bytes(Ints({1}).data(), 4).End();
  b.Begin(210).Bytes(Ints({3}).data(), 4).End();
  b.Begin(212).Count(static_cast<uint32_t>(verts.size())).Bytes(verts.data(), verts.size()).ListEnd().End();
  // An item with no 35 or 37 chunk.
  b.Begin(209).Count(1).Begin(32).End().ListEnd().End();
  b.End().ListEnd().End();
  b.End().ListEnd().End().End().ListEnd().End();
  const std::string bytes = b.Finish();
  SceneData scene(nullptr);
  ASSERT_EQ(scene.LoadBuffer("order.msh", bytes.data(), bytes.size(), 1), 0);
  const SceneModule* m = scene.GetAnimation(0)->Level(0)->Module(0);
  ASSERT_EQ(m->frameTableCount, 1);
  // The counts are zero, although 210 and 211 said 3 and 1.
  EXPECT_EQ(m->Frame(0)->vertexCounts[0], 0);
  EXPECT_EQ(m->Frame(0)->faceCounts[0], 0);
}

TEST(SceneFile, ReloadKeepsOldRecordsAndReplacesSections) {
  SceneFileBuilder first;
  first.Begin(3).Count(1).Begin(48, "old").End().ListEnd().End();
  first.Begin(7).Count(2).Begin(160, "l0").End().Begin(160, "l1").End().ListEnd().End();
  const std::string a = first.Finish();
  SceneFileBuilder second;
  second.Begin(3).Count(2).Begin(48, "new0").End().Begin(48, "new1").End().ListEnd().End();
  second.Begin(7).Count(1).Begin(160, "only").End().ListEnd().End();
  const std::string b = second.Finish();
  SceneData scene(nullptr);
  ASSERT_EQ(scene.LoadBuffer("a.msh", a.data(), a.size(), 1), 0);
  ASSERT_EQ(scene.LoadBuffer("b.msh", b.data(), b.size(), 1), 0);
  // After both loads, the materials are "old" from the first file and "new1" from the second.
  ASSERT_EQ(scene.GetMaterialCount(), 2);
  EXPECT_STREQ(scene.GetMaterial(0)->name, "old");
  EXPECT_STREQ(scene.GetMaterial(1)->name, "new1");
  ASSERT_EQ(scene.GetLightCount(), 1);
  // The lights are only the second file's one light.
  EXPECT_STREQ(scene.GetLight(0)->name, "only");
}

}  // namespace

// Placed outside the anonymous namespace so the data test can link to it; it returns the same
// bytes as FullScene.
std::string FullSceneForTests() { return FullScene(); }
