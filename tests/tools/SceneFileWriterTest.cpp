/*
 * Checks that SceneFileWriter::Save lays out chunks as expected and that SceneData::Load reads the
 * file back with the same content. Two local helpers inspect a written file through ChunkReader.
 * ReadOutline lists the root's name and its top-level chunk ids, and ChunkBytes descends along a
 * path of ids and returns what remains of the chunk it reaches. Each test builds a scene in a
 * ScratchDir, saves it, then compares raw bytes or reloaded records. Other tests confirm that a
 * refused save returns an error code and leaves an existing file as it was.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "core/ChunkReader.h"
#include "fuzz/SceneFuzzLoad.h"
#include "scene/SceneData.h"
#include "tests/tools/SceneCompare.h"
#include "tests/tools/SceneSamples.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneFileWriter.h"

namespace {

// The top-level chunks of a written scene file, in order, with the root's
// name.
struct Outline {
  std::string rootName;
  // One id per chunk directly inside the root, in file order, so a repeated chunk would show up
  // twice.
  std::vector<uint32_t> ids;
};

// Only the ids are read. Each child is entered and left without looking at its payload, and the
// reader's Failed flag is checked once after the whole walk.
Outline ReadOutline(const std::string& path) {
  Outline outline;
  ChunkReader reader;
  EXPECT_EQ(reader.Open(path.c_str()), 0);
  reader.EnterChunk();
  // A null name leaves rootName empty rather than failing.
  if (const char* name = reader.GetChunkName()) outline.rootName = name;
  while (!reader.AtEnd()) {
    reader.EnterChunk();
    outline.ids.push_back(reader.GetChunkId());
    // Leaving each child before the next EnterChunk keeps the walk at the root's level.
    reader.LeaveChunk();
  }
  reader.LeaveChunk();
  EXPECT_FALSE(reader.Failed());
  return outline;
}

// Walks to the first chunk with that id along the path of ids (each entered
// in turn, the first match at each level) and returns its payload bytes.
std::string ChunkBytes(const std::string& file, std::initializer_list<uint32_t> path) {
  ChunkReader reader;
  EXPECT_EQ(reader.Open(file.c_str()), 0);
  reader.EnterChunk();
  for (uint32_t id : path) {
    bool found = false;
    while (!found) {
      // A list chunk starts with its count item before the records.
      if (reader.AtEnd()) {
        // At the end of a level's sub-chunks, at least 8 bytes left means a list's count item (see
        // the 12-byte empty list below). It is consumed and the search goes on. Fewer bytes means
        // the id is not at this level.
        if (reader.Remaining() < 8) break;
        reader.ReadInt();
        continue;
      }
      reader.EnterChunk();
      if (reader.GetChunkId() == id) {
        found = true;
      } else {
        reader.LeaveChunk();
      }
    }
    // "<missing>" is kept apart from "", which an entered chunk with no payload returns (checked
    // at the end of the vertex test).
    if (!found) return "<missing>";
  }
  // The whole remainder is returned, so for a list chunk it includes the count item and the
  // trailing end word.
  std::string bytes(reader.Remaining(), '\0');
  reader.ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

TEST(SceneFileWriter, EmptySceneHasEveryListWithNothingInIt) {
  ScratchDir dir;
  SceneData scene(nullptr);
  const std::string file = dir / "empty.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  Outline outline = ReadOutline(file);
  EXPECT_EQ(outline.rootName, "Mesh export v1.0");
  // Every one of the nine lists is written even when the scene holds nothing, in this fixed order.
  EXPECT_EQ(outline.ids, (std::vector<uint32_t>{10, 2, 3, 8, 9, 1, 7, 5, 6}));
  // Each list: a count item of 0 and the end word.
  const std::string countAndEnd("\xDD\xDD\xDD\xDD\0\0\0\0\xEE\xEE\xEE\xEE", 12);
  // 12 bytes per list: a 4-byte marker, a zero count, and a 4-byte end word.
  for (uint32_t id : outline.ids) EXPECT_EQ(ChunkBytes(file, {id}), countAndEnd) << id;
}

TEST(SceneFileWriter, TextureWithoutFramesIsWrittenAsNullTga) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scene.AddTexture("blank", 0);
  const std::string file = dir / "blank.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  // The record itself now holds that frame.
  SceneTexture* texture = scene.GetTexture(0);
  // Save changes the scene itself. A texture with 0 frames is given one frame named Null.tga
  // before writing.
  ASSERT_EQ(texture->frameCount, 1);
  EXPECT_STREQ(texture->FrameName(0), "Null.tga");
  // The path goes from the texture list down to the frame-name chunk. The name is stored with its
  // terminating zero, hence the 9-byte search.
  const std::string name = ChunkBytes(file, {2, 65, 66, 69});
  EXPECT_NE(name.find(std::string("Null.tga\0", 9)), std::string::npos);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load(file.c_str(), nullptr, 1), 0);
  EXPECT_STREQ(back.GetTexture(0)->FrameName(0), "Null.tga");
}

TEST(SceneFileWriter, FramesAreWrittenWithoutTheirFolder) {
  ScratchDir dir;
  SceneData scene(nullptr);
  SceneTexture* texture = scene.GetTexture(scene.AddTexture("stone", 0));
  texture->SetFrameCount(2);
  texture->SetFrame(0, "textures/stone.tga");
  texture->SetFrame(1, "C:\\art\\stone2.tga");
  const std::string file = dir / "stone.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load(file.c_str(), nullptr, 1), 0);
  EXPECT_STREQ(back.GetTexture(0)->FrameName(0), "stone.tga");
  EXPECT_STREQ(back.GetTexture(0)->FrameName(1), "stone2.tga");
  // Only the bare name is stored. Load rebuilds the path from the folder of the file it read.
  EXPECT_EQ(std::string(back.GetTexture(0)->FramePath(0)), dir.path + "/stone.tga");
}

TEST(SceneFileWriter, LightChunksFollowTheType) {
  ScratchDir dir;
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  // One light each of types 1, 2 and 3, appended in that order, so lights[k] has type k + 1.
  for (int32_t type = 1; type <= 3; ++type) scene.GetLight(build.AddLight("light"))->type = type;
  const std::string file = dir / "lights.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  ChunkReader reader;
  ASSERT_EQ(reader.Open(file.c_str()), 0);
  reader.EnterChunk();
  std::vector<std::vector<uint32_t>> lights;
  while (!reader.AtEnd()) {
    reader.EnterChunk();
    if (reader.GetChunkId() == 7) {
      EXPECT_EQ(reader.ReadInt(), 3);
      for (int i = 0; i < 3; ++i) {
        reader.EnterChunk();
        std::vector<uint32_t> ids;
        while (!reader.AtEnd()) {
          reader.EnterChunk();
          ids.push_back(reader.GetChunkId());
          reader.LeaveChunk();
        }
        lights.push_back(ids);
        reader.LeaveChunk();
      }
    }
    reader.LeaveChunk();
  }
  ASSERT_EQ(lights.size(), 3u);
  // Type 1 omits chunk 163, type 3 omits 162, and type 2 carries both. The rest are common to all
  // three.
  EXPECT_EQ(lights[0], (std::vector<uint32_t>{161, 162, 164, 165, 166}));
  EXPECT_EQ(lights[1], (std::vector<uint32_t>{161, 162, 163, 164, 165, 166}));
  EXPECT_EQ(lights[2], (std::vector<uint32_t>{161, 163, 164, 165, 166}));
}

TEST(SceneFileWriter, SectorRadiusOnlyWhenPositive) {
  ScratchDir dir;
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  const float radii[] = {2.5f, 0.0f, -1.0f};
  // A radius of 0 and a radius of -1 both read back as 0, so only the positive one is stored.
  for (float r : radii) scene.GetActorSector(build.AddActorSector())->value = r;
  const std::string file = dir / "sectors.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load(file.c_str(), nullptr, 1), 0);
  ASSERT_EQ(back.GetActorSectorCount(), 3);
  EXPECT_EQ(back.GetActorSector(0)->value, 2.5f);
  EXPECT_EQ(back.GetActorSector(1)->value, 0.0f);
  EXPECT_EQ(back.GetActorSector(2)->value, 0.0f);
  // An unnamed sector is written with an empty name, which the reader needs.
  EXPECT_STREQ(back.GetActorSector(0)->name, "");
}

TEST(SceneFileWriter, ElementWithoutNormalsHasTwentyFourByteVertices) {
  ScratchDir dir;
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  SceneMesh* mesh = scene.GetMesh(build.AddMesh("quad"));
  mesh->SetElementCount(1);
  scenesamples::FillElement(*mesh->Element(0), 3, 1.0f);
  const std::string file = dir / "quad.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  // Count item (8 bytes), 4 vertices of 24 bytes, end word.
  EXPECT_EQ(ChunkBytes(file, {1, 16, 20, 32, 34}).size(), 8u + 4 * 24 + 4);
  EXPECT_EQ(ChunkBytes(file, {1, 16, 20, 32, 36}), "<missing>");
  // The counts are cleared so FillElement rebuilds the quad from empty instead of merging with the
  // old vertices.
  mesh->Element(0)->SetVertexCount(0);
  mesh->Element(0)->SetFaceCount(0);
  scenesamples::FillElement(*mesh->Element(0), 7, 1.0f);
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  // Layout 7 adds normals: 8 + 4 × 36 + 4 = 156 bytes. Chunk 36 is present, with an empty payload.
  EXPECT_EQ(ChunkBytes(file, {1, 16, 20, 32, 34}).size(), 8u + 4 * 36 + 4);
  EXPECT_EQ(ChunkBytes(file, {1, 16, 20, 32, 36}), "");
}

// An element built with a layout that a file cannot hold (no colour, or no
// texture coordinates) is written in the file's layout: white, (0, 0).
TEST(SceneFileWriter, OtherLayoutsAreCompleted) {
  ScratchDir dir;
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  SceneMesh* mesh = scene.GetMesh(build.AddMesh("odd"));
  mesh->SetElementCount(2);
  scenesamples::FillElement(*mesh->Element(0), 1, 3.0f);  // position, texture coordinates
  scenesamples::FillElement(*mesh->Element(1), 6, 4.0f);  // position, normal, colour
  const std::string file = dir / "odd.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), 0);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load(file.c_str(), nullptr, 1), 0);
  const SceneElement* first = back.GetMesh(0)->Element(0);
  const SceneElement* second = back.GetMesh(0)->Element(1);
  ASSERT_EQ(first->layout, 3);
  ASSERT_EQ(second->layout, 7);
  ASSERT_EQ(first->vertexCount, 4);
  ASSERT_EQ(second->vertexCount, 4);
  for (int32_t i = 0; i < 4; ++i) {
    std::vector<uint8_t> a = scenesamples::VertexBytes(1, 3.0f + i);
    std::vector<uint8_t> want(24);
    const uint32_t white = 0xFFFFFFFFu;
    // The layout-1 vertex is position (12 bytes) plus texture coordinates (8 bytes). The file
    // layout puts a white colour word between them, giving 24 bytes.
    std::memcpy(want.data(), a.data(), 12);
    std::memcpy(want.data() + 12, &white, 4);
    std::memcpy(want.data() + 16, a.data() + 12, 8);
    EXPECT_EQ(std::memcmp(first->Vertex(i), want.data(), 24), 0) << i;
    std::vector<uint8_t> b = scenesamples::VertexBytes(6, 4.0f + i);
    std::vector<uint8_t> want2(36, 0);
    // The layout-6 vertex keeps its 28 bytes of position, normal and colour, and zeroed texture
    // coordinates pad it to 36.
    std::memcpy(want2.data(), b.data(), 28);
    EXPECT_EQ(std::memcmp(second->Vertex(i), want2.data(), 36), 0) << i;
  }
  EXPECT_EQ(first->faceCount, 2);
}

// A scene holding every kind of record reads back equal, plain and packed,
// and the written bytes pass everything the reader's fuzz harness does with
// a file.
TEST(SceneFileWriter, EveryRecordKindReadsBackEqual) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scenesamples::BuildFullScene(scene);
  for (int compress : {0, 1}) {
    const std::string file = dir / (compress ? "full_packed.msh" : "full.msh");
    LogCapture log;  // the missing placement source is reported
    ASSERT_EQ(SceneFileWriter::Save(scene, file.c_str(), compress), 0);
    const std::string bytes = ReadWholeFile(file);
    // A packed file, and only a packed one, begins with four 0xFF bytes.
    EXPECT_EQ(bytes.compare(0, 4, "\xFF\xFF\xFF\xFF") == 0, compress == 1);
    SceneData back(nullptr);
    ASSERT_EQ(back.Load(file.c_str(), nullptr, 1), 0);
    scenecompare::Scenes(scene, back);
    // The saved bytes go through the fuzz loader under each of its reshape modes 0 to 3.
    for (int reshape = 0; reshape < 4; ++reshape)
      EXPECT_TRUE(scenefuzz::Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reshape)) << reshape;
  }
}

// Writing what was read gives the same bytes again.
TEST(SceneFileWriter, RewritingAReadSceneGivesTheSameFile) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scenesamples::BuildFullScene(scene);
  LogCapture log;
  const std::string first = dir / "first.msh";
  const std::string second = dir / "second.msh";
  ASSERT_EQ(SceneFileWriter::Save(scene, first.c_str(), 0), 0);
  SceneData back(nullptr);
  ASSERT_EQ(back.Load(first.c_str(), nullptr, 1), 0);
  ASSERT_EQ(SceneFileWriter::Save(back, second.c_str(), 0), 0);
  // Byte equality shows that loading and saving again add, drop and reorder nothing.
  EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second));
}

// A scene the reader would refuse is not written, and an older file stays.
TEST(SceneFileWriter, SceneThatWouldNotReadBackIsNotWritten) {
  ScratchDir dir;
  const std::string file = dir / "bad.msh";
  WriteWholeFile(file, "old");
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  SceneMesh* mesh = scene.GetMesh(build.AddMesh("broken"));
  mesh->SetElementCount(1);
  SceneElement* element = mesh->Element(0);
  element->SetVertexCount(2);
  element->SetFaceCount(1);
  // Index 5 is past vertexCount 2, so a reader would reject the face.
  element->faces[2] = 5;  // past the two vertices
  LogCapture log;
  // The check runs before the target is touched. Save returns kDamaged, logs, and leaves "old" in
  // place.
  EXPECT_EQ(SceneFileWriter::Save(scene, file.c_str(), 0), ChunkReader::kDamaged);
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_NE(log.text.find("would refuse it"), std::string::npos);

  SceneData text(nullptr);
  SceneAnimation* animation = text.GetAnimation(text.AddAnimation("long"));
  // A 2000-character text property is refused the same way.
  AddTextProperty(nullptr, animation->properties, "note", std::string(2000, 'x').c_str());
  EXPECT_EQ(SceneFileWriter::Save(text, file.c_str(), 0), ChunkReader::kDamaged);
  EXPECT_EQ(ReadWholeFile(file), "old");
}

TEST(SceneFileWriter, UnwritableFileIsReported) {
  ScratchDir dir;
  SceneData scene(nullptr);
  LogCapture log;
  // Both a folder that cannot be created and a null path return 1.
  EXPECT_EQ(SceneFileWriter::Save(scene, (dir / "no/such/folder.msh").c_str(), 0), 1);
  EXPECT_EQ(SceneFileWriter::Save(scene, nullptr, 0), 1);
  EXPECT_NE(log.text.find("cannot be created"), std::string::npos);
}

}  // namespace
