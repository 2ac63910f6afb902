// Scene text dumps, mesh tables, statistics and vector-grid prints of scenes
// built in memory, against hand-written text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/DbgConsole.h"
#include "scene/SceneData.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneDump.h"
#include "tools/SceneProperties.h"
#include "tools/VectorGridDump.h"

namespace {

// Order matches the order in which the dump writes its sections, and each value doubles as the
// index into the default texts below.
enum Section { kTextures, kMaterials, kSamples, kLights, kSectors, kAnimations, kMeshes, kSpline };

// The dump of a scene that has nothing but what overrides gives, section by
// section in the dump's order.
std::string ExpectedDump(const std::map<Section, std::string>& overrides) {
  // The text each section prints when the scene holds none of that record. The spline section
  // prints nothing at all when the spline has no points.
  const std::vector<std::string> empty = {
      "\n\n**** 0 Textures ****\n",    "\n\n**** 0 Materials ****\n",   "\n\n**** 0 Actor samples ****\n",
      "\n\n**** 0 Lights ****\n",      "\n\n**** 0 Actor sectors ****\n", "\n\n\n**** 0 Animations ****\n",
      "\n\n\n**** 0 Meshes ****\n",    ""};
  std::string text;
  // Walking the enum by integer relies on its values running from 0 to kSpline without gaps.
  for (int s = kTextures; s <= kSpline; ++s) {
    auto found = overrides.find(static_cast<Section>(s));
    text += found != overrides.end() ? found->second : empty[s];
  }
  return text;
}

// A failed dump is reported non-fatally, and the returned text, likely empty or partial, then also
// fails the caller's text comparison.
std::string DumpOf(SceneData& scene) {
  ScratchDir dir;
  const std::string file = dir / "scene.txt";
  EXPECT_EQ(SceneDump::Dump(scene, file.c_str()), 0);
  return ReadWholeFile(file);
}

// A frame module of two frames and two items whose rows differ.
void BuildWalk(SceneData& scene) {
  SceneAnimation* walk = scene.GetAnimation(scene.AddAnimation("walk"));
  // Level 3 shows up as "level:3" in the dump, and the two frame vectors appended below give
  // "frames:2".
  SceneLod* level = walk->Level(AddLevel(*walk, 3));
  level->SetFrameRate(25.0f);
  level->SetBox(Vector3(-1, -2, -3), Vector3(1, 2, 3));
  level->AppendFrameVector(Vector3(0.5f, 0, 0));
  level->AppendFrameVector(Vector3(1.5f, 0, 0));
  SceneModule* body = level->AddModule();
  body->SetName("body");
  body->SetKind(SceneModule::kFrames);
  body->SetItemCount(2);
  // Layout 7 prints as "normal:1" for item 1, while item 0 keeps its untouched layout and prints
  // "normal:0".
  body->itemLayouts[1] = 7;
  const int32_t faces[4] = {2, 0, 1, 5};
  const int32_t vertices[4] = {4, 0, 3, 9};
  // The four counts fill two rows of two items: entries 0 and 1 print under "Mesh 0" as elements 0
  // and 1, and entries 2 and 3 print under "Mesh 1".
  for (int i = 0; i < 4; ++i) {
    body->FaceCounts()[i] = faces[i];
    body->VertexCounts()[i] = vertices[i];
  }
}

// A matrix module of two frames with face data and light indices, and a
// matrix module with neither faces nor frames.
void BuildWheel(SceneData& scene) {
  SceneAnimation* wheel = scene.GetAnimation(scene.AddAnimation("wheel"));
  SceneLod* level = wheel->Level(AddLevel(*wheel, 0));
  SceneModule* rim = level->AddModule();
  rim->SetName("rim");
  rim->SetFrameCount(2);
  rim->SetKind(SceneModule::kMatrices);
  // The dump shows both matrices starting as identity; only entries [0][1] and [3][0] of the
  // second are changed, giving 0.5 in the first printed row and 4 in the last.
  rim->matrices[1].m[0][1] = 0.5f;
  rim->matrices[1].m[3][0] = 4.0f;
  rim->SetItemCount(1);
  rim->itemLayouts[0] = 7;
  rim->SetFaceCount(2);
  rim->FaceCounts()[0] = 2;
  rim->VertexCounts()[0] = 4;
  rim->lightCount = 2;
  rim->lights[0] = 1;
  rim->lights[1] = 0;
  SceneModule* hub = level->AddModule();
  hub->SetName("hub");
  // Hub has no items and no frames, so the dump prints only its header line.
  hub->SetKind(SceneModule::kMatrices);
}

// Each case pairs a builder that fills an empty scene with the sections its dump should differ in;
// every other section is expected to print its empty text.
struct DumpCase {
  const char* name;
  void (*build)(SceneData&);
  std::map<Section, std::string> sections;
};

const DumpCase kDumpCases[] = {
    {"empty", [](SceneData&) {}, {}},
    {"textures",
     [](SceneData& scene) {
       SceneTexture* grass = scene.GetTexture(scene.AddTexture("grass", 0));
       // Texture 2, "blank", gets no frames and prints no line at all, while "half" sets only
       // frame 0 and its unset frame 1 prints as Null.tga.
       grass->SetFrameCount(1);
       grass->SetFrame(0, "grass.tga");
       SceneTexture* flag = scene.GetTexture(scene.AddTexture("flag", 0));
       flag->SetFrameCount(2);
       flag->SetFrame(0, "tex/", "flag1.tga");
       flag->SetFrame(1, "tex/", "flag2.tga");
       // The flag adds the "is cube environment" line before texture 1's frame lines, and
       // SetFrame's two strings are joined, as in "tex/flag1.tga".
       flag->SetFlag(1);
       scene.AddTexture("blank", 0);
       SceneTexture* half = scene.GetTexture(scene.AddTexture("half", 0));
       half->SetFrameCount(2);
       half->SetFrame(0, "a.tga");
     },
     {{kTextures,
       "\n\n**** 4 Textures ****\n"
       "Texture 0.0 \t\t: grass.tga\n"
       "Texture 1 is cube environment\n"
       "Texture 1.0 \t\t: tex/flag1.tga\n"
       "Texture 1.1 \t\t: tex/flag2.tga\n"
       "Texture 3.0 \t\t: a.tga\n"
       "Texture 3.1 \t\t: Null.tga\n"}}},
    {"materials of one, two and no stages",
     [](SceneData& scene) {
       SceneMaterial* one = scene.GetMaterial(scene.AddMaterial("one"));
       one->kind = 1;
       // A single-stage material prints on one line: kind as blend, then texture 2, wrapu 1, wrapv
       // 0, the fourth value 4 as stage, and the last value 2 as cube. The second and third values
       // never appear in the dump.
       one->stages[0] = MaterialStage{2, 1, 3, 4, 1, 0, 2};
       SceneMaterial* two = scene.GetMaterial(scene.AddMaterial("two"));
       two->kind = 3;
       // With two stages the header prints only the kind, and each stage gets its own Layer line,
       // in which the fourth value is printed as blend.
       two->SetStageCount(2);
       two->stages[0] = MaterialStage{0, 1, 3, 4, 0, 1, 0};
       two->stages[1] = MaterialStage{1, 2, 4, 7, 1, 1, 3};
       scene.GetMaterial(scene.AddMaterial("none"))->SetStageCount(0);
     },
     {{kMaterials,
       "\n\n**** 3 Materials ****\n"
       "Material 0 : (blend:1,texture:2,wrapu:1,wrapv:0,stage:4,cube:2)\n"
       "Material 1 : (blend:3)\n"
       "Material 1 Layer 0: (texture:0,wrapu:0,wrapv:1,blend:4,cube:0)\n"
       "Material 1 Layer 1: (texture:1,wrapu:1,wrapv:1,blend:7,cube:3)\n"
       "Material 2 : (blend:0)\n"}}},
    {"lights",
     [](SceneData& scene) {
       SceneLight* sun = scene.GetLight(SceneBuilder(scene).AddLight("sun"));
       // A directional light dumps as "type:3", and its position and direction lines are printed
       // anyway; specular was never set and prints as zeros.
       sun->type = SceneLight::kDirectional;
       sun->position = Vector3(1, 2, 3);
       sun->direction = Vector3(0, -1, 0.5f);
       sun->ambient = Vector3(0.25f, 0.5f, 0.75f);
       sun->diffuse = Vector3(1, 1, 1);
     },
     {{kLights,
       "\n\n**** 1 Lights ****\n"
       "light 0 : (name:sun) (type:3)\n"
       "light 0 : (pos:1.000000,2.000000,3.000000)\n"
       "light 0 : (dir:0.000000,-1.000000,0.500000)\n"
       "light 0 : (ambient rgb:0.250000,0.500000,0.750000)\n"
       "light 0 : (diffuse rgb:1.000000,1.000000,1.000000)\n"
       "light 0 : (specular rgb:0.000000,0.000000,0.000000)\n"}}},
    {"actor samples and sectors",
     [](SceneData& scene) {
       SceneBuilder build(scene);
       // Both objects share sector "north", and their distinct samples "wave" and "cheer" become
       // samples 0 and 1.
       build.AddActorObject("north", "flag", "wave", Vector3(1, 2, 3), 0.5f);
       build.AddActorObject("north", "pole", "cheer", Vector3(3, 2, 3), 0.5f);
       build.AddActorSector();
       // The expected bounds of sector 0 fit these objects: position (2,2,3) is the midpoint of
       // (1,2,3) and (3,2,3), and radius 1.5 is that half-distance of 1 plus the objects' radius
       // 0.5.
       build.ComputeSectorBounds();
       // A sample index that names no sample.
       scene.GetActorSector(0)->Object(1)->intValue = 9;
     },
     {{kSamples,
       "\n\n**** 2 Actor samples ****\n"
       "Actor sample 0 : (wave)\n"
       "Actor sample 1 : (cheer)\n"},
      {kSectors,
       "\n\n**** 2 Actor sectors ****\n"
       "\n*** Actor sector 0 : (north) ***\nPosition :  (2,2,3)\nRadius :  1.5\n2 Actor objects\n"
       "\n** Actor object 0 : (flag) **\nPosition :  (1,2,3)\nRadius :  0.5\nSample 0 :  wave\n"
       "\n** Actor object 1 : (pole) **\nPosition :  (3,2,3)\nRadius :  0.5\nSample 9 :  (null)\n"
       "\n*** Actor sector 1 : ((null)) ***\nPosition :  (0,0,0)\nRadius :  0\n0 Actor objects\n"}}},
    {"animation properties",
     [](SceneData& scene) {
       SceneAnimation* horse = scene.GetAnimation(scene.AddAnimation("horse"));
       horse->SetDuration(2.5f);
       AddIntProperty(scene.block, horse->properties, "legs", 4);
       AddFloatProperty(scene.block, horse->properties, "speed", 1.5f);
       AddTextProperty(scene.block, horse->properties, "coat", "bay");
       // A property with no value still counts toward "attributes[4]" but prints no attribute
       // line.
       AddProperty(scene.block, horse->properties, "unset");
     },
     {{kAnimations,
       "\n\n\n**** 1 Animations ****\n"
       "\n\n*** Animation[0]:horse duration:2.500000 lods[0] attributes[4]***\n"
       "attribute[0] legs:4\n"
       "attribute[1] speed:1.500000\n"
       "attribute[2] coat:bay\n"}}},
    {"frame module", BuildWalk,
     {{kAnimations,
       "\n\n\n**** 1 Animations ****\n"
       "\n\n*** Animation[0]:walk duration:0.000000 lods[1] attributes[0]***\n"
       "\n\n*** Lod[0] level:3 frames:2 modules:1 framerate:25.000000 min:(-1.000000,-2.000000,-3.000000) "
       "maz:(1.000000,2.000000,3.000000)***\n"
       "pos:0 (0.500000,0.000000,0.000000)\n"
       "pos:1 (1.500000,0.000000,0.000000)\n"
       "\n** Module 0:body frames:2 elements:2 lights:0**\n"
       "* Mesh 0 *\n-Element 0 faces:2 wedges:4 normal:0-\n-Element 1 faces:0 wedges:0 normal:1-\n"
       "* Mesh 1 *\n-Element 0 faces:1 wedges:3 normal:0-\n-Element 1 faces:5 wedges:9 normal:1-\n"}}},
    {"matrix modules", BuildWheel,
     {{kAnimations,
       "\n\n\n**** 1 Animations ****\n"
       "\n\n*** Animation[0]:wheel duration:0.000000 lods[1] attributes[0]***\n"
       "\n\n*** Lod[0] level:0 frames:0 modules:2 framerate:0.000000 min:(0.000000,0.000000,0.000000) "
       "maz:(0.000000,0.000000,0.000000)***\n"
       "\n** Module 0:rim frames:2 elements:1 lights:2**\n"
       "* Mesh 0 *\n-Element 0 faces:2 wedges:4 normal:1-\n"
       "* Frame 0 *\n"
       "matrix:0 [ 1.000000 0.000000 0.000000 0.000000\n"
       "            0.000000 1.000000 0.000000 0.000000\n"
       "            0.000000 0.000000 1.000000 0.000000\n"
       "            0.000000 0.000000 0.000000 1.000000 ]\n\n"
       "* Frame 1 *\n"
       "matrix:1 [ 1.000000 0.500000 0.000000 0.000000\n"
       "            0.000000 1.000000 0.000000 0.000000\n"
       "            0.000000 0.000000 1.000000 0.000000\n"
       "            4.000000 0.000000 0.000000 1.000000 ]\n\n"
       "\n** Module 1:hub frames:0 elements:0 lights:0**\n"}}},
    {"meshes",
     [](SceneData& scene) {
       SceneBuilder build(scene);
       SceneMesh* rail = scene.GetMesh(build.AddMesh("rail"));
       rail->centre = Vector3(3, 4, 5);
       rail->boxMin = Vector3(-1, -0.5f, -2);
       rail->boxMax = Vector3(1, 0.5f, 2);
       rail->lightCount = 2;
       rail->lights[0] = 2;
       // The two light indices print in order as "2 Lights :2:0". Mesh "post" has no lights and
       // prints no lights line.
       rail->lights[1] = 0;
       rail->SetElementCount(2);
       SceneElement* plain = rail->Element(0);
       plain->materialIndex = 1;
       plain->SetVertexCount(3);
       plain->SetPosition(1, Vector3(1, 0, 0));
       plain->SetPosition(2, Vector3(0, 1.5f, 0));
       plain->SetFaceCount(1);
       // faces[0] stays 0, so the single face prints as "( 0, 1, 2)", and vertex 0, never
       // positioned, prints as the origin.
       plain->faces[1] = 1;
       plain->faces[2] = 2;
       SceneElement* lit = rail->Element(1);
       lit->SetNormals(true);
       lit->SetVertexCount(1);
       lit->SetPosition(0, Vector3(-2, 0.25f, 8));
       build.AddMesh("post");
     },
     {{kMeshes,
       "\n\n\n**** 2 Meshes ****\n"
       "\n\n*** Mesh 0 : rail ***\nPosition\t (3,4,5)\nMin\t (-1,-0.5,-2)\nMax\t (1,0.5,2)\n2 Lights :2:0\n"
       "\n\n\n** 2 Elements **\n"
       "Material:1 Normals:0\n* 3 Wedges *\npos( 0, 0, 0)\npos( 1, 0, 0)\npos( 0, 1.5, 0)\n"
       "\n* 1 Faces *\n( 0, \t1, \t2)\n"
       "Material:0 Normals:1\n* 1 Wedges *\npos( -2, 0.25, 8)\n\n* 0 Faces *\n"
       "\n\n*** Mesh 1 : post ***\nPosition\t (0,0,0)\nMin\t (0,0,0)\nMax\t (0,0,0)\n"
       "\n\n\n** 0 Elements **\n"}}},
    {"spline",
     [](SceneData& scene) {
       SceneSpline& spline = *scene.GetSpline();
       spline.length = 250.0f;
       spline.SetPointCount(2);
       spline.CoefficientsOfChunk(85)[0] = Vector3(1, 2, 3);
       spline.CoefficientsOfChunk(85)[1] = Vector3(4, 5, 6);
       // Chunk 85's coefficients print first and chunk 84's second. Marks print as "locators" and
       // markers as "type locators".
       spline.CoefficientsOfChunk(84)[0] = Vector3(-1, 0, 0.5f);
       spline.CoefficientsOfChunk(84)[1] = Vector3(0, 0, 1);
       spline.AppendMark(10.0f);
       spline.AppendMark(20.5f);
       spline.AppendMarker(0.0f, "start");
       spline.AppendMarker(240.25f, "finish");
     },
     {{kSpline,
       "\n\n**** Spline ****\n"
       "length\t : 250.000000\n"
       "num locators:2\nlocator:0 position:10\nlocator:1 position:20.5\n"
       "num type locators:2\ntype locator:0 position:0 type:start\ntype locator:1 position:240.25 type:finish\n"
       "num vertices\t : 2\nxyz:(1, 2, 3)\nxyz:(4, 5, 6)\n"
       "num vertices\t : 2\nxyz:(-1, 0, 0.5)\nxyz:(0, 0, 1)\n"}}},
    {"spline without points",
     [](SceneData& scene) {
       // A length and a mark without any points leave the dump identical to that of an empty
       // scene, so the spline section is skipped on zero points.
       scene.GetSpline()->length = 50.0f;
       scene.GetSpline()->AppendMark(10.0f);
     },
     {}},
};

TEST(SceneDump, EveryRecordKindDumpsAsText) {
  for (const DumpCase& c : kDumpCases) {
    // Tags every failure with the case name, because all cases run inside this one test on a fresh
    // scene each.
    SCOPED_TRACE(c.name);
    SceneData scene(nullptr);
    c.build(scene);
    EXPECT_EQ(DumpOf(scene), ExpectedDump(c.sections));
  }
}

TEST(SceneDump, LongNamesAreWrittenWhole) {
  SceneData scene(nullptr);
  const std::string name(3000, 'n');
  // The material gets the same long name, but only the actor-sample line is searched for, and it
  // must hold all 3000 characters.
  scene.AddMaterial(name.c_str());
  SceneBuilder(scene).FindOrAddActorSample(name.c_str());
  const std::string text = DumpOf(scene);
  EXPECT_NE(text.find("Actor sample 0 : (" + name + ")\n"), std::string::npos);
}

TEST(SceneDump, FilesThatCannotBeCreatedAreReported) {
  ScratchDir dir;
  SceneData scene(nullptr);
  BuildWalk(scene);
  LogCapture log;
  const std::string file = dir / "missing/folder/scene.txt";
  // Both dumps return 1 when the file cannot be created, and so does a null file name; each
  // failure logs exactly one line, three in all, and the message names the path.
  EXPECT_EQ(SceneDump::Dump(scene, file.c_str()), 1);
  EXPECT_EQ(SceneDump::DumpMeshTable(scene, file.c_str()), 1);
  EXPECT_EQ(SceneDump::Dump(scene, nullptr), 1);
  EXPECT_EQ(log.lines, 3);
  EXPECT_NE(log.text.find("missing/folder/scene.txt"), std::string::npos);
}

TEST(SceneDump, MeshTableHasOneLinePerModuleRow) {
  ScratchDir dir;
  SceneData scene(nullptr);
  BuildWalk(scene);
  BuildWheel(scene);
  scene.AddAnimation("still");
  const std::string file = dir / "meshes.txt";
  ASSERT_EQ(SceneDump::DumpMeshTable(scene, file.c_str()), 0);
  // One row per module row, summed over its items: walk's rows give faces 2+0=2 and wedges 4+0=4,
  // then 1+5=6 and 3+9=12. Wheel's rim gives 2 and 4; hub, having no items, and "still", having no
  // levels, add no rows.
  EXPECT_EQ(ReadWholeFile(file),
            "name\tnum faces\tnum wedges\tnum elements\n"
            "walk\t2\t4\t2\n"
            "walk\t6\t12\t2\n"
            "wheel\t2\t4\t1\n");
}

TEST(SceneDump, StatisticsOnTheConsole) {
  Dbg_Console console(nullptr, nullptr, "stats", 0, 0, 0);
  {
    SceneData empty(nullptr);
    LogCapture log;
    SceneDump::PrintStatistics(empty, &console);
    // An empty scene still prints every heading with zero counts, and its Textures and Meshes
    // lists stay empty.
    EXPECT_EQ(log.text,
              "\n0 Textures \n0 Materials \n0 Meshes \n0 Spline \n0 SplineZone \n\nTextures :\n\nMeshes :\n");
  }
  SceneData scene(nullptr);
  SceneTexture* grass = scene.GetTexture(scene.AddTexture("grass", 0));
  grass->SetFrameCount(1);
  grass->SetFrame(0, "maps/", "grass.tga");
  scene.AddTexture("blank", 0);
  scene.AddMaterial("ground");
  SceneBuilder build(scene);
  scene.GetMesh(build.AddMesh("rail"))->centre = Vector3(1, 2, 3);
  scene.GetSpline()->length = 250.0f;
  scene.GetSpline()->SetPointCount(2);
  // A table of 3 entries shows up as "1 SplineZone (Num markers:3)".
  build.SetTable(3);
  LogCapture log;
  SceneDump::PrintStatistics(scene, &console);
  EXPECT_EQ(log.text,
            "\n2 Textures \n1 Materials \n1 Meshes \n1 Spline (length:250.000000)\n"
            "1 SplineZone (Num markers:3)\n"
            "\nTextures :\n(0) maps/grass.tga \n(1) Null.tga \n"
            "\nMeshes :\n(0) rail (1.000000,2.000000,3.000000)\n");
  // The texture without frames was given its "Null.tga" frame.
  EXPECT_EQ(scene.GetTexture(1)->frameCount, 1);
  log.Clear();
  // With no console, the statistics still reach the log.
  SceneDump::PrintStatistics(scene, nullptr);
  EXPECT_NE(log.text.find("(0) rail (1.000000,2.000000,3.000000)\n"), std::string::npos);
}

TEST(SceneDump, VectorGridPointsAndPrint) {
  VectorGrid grid(nullptr);
  ASSERT_TRUE(grid.SetSize(2, 2, 3));
  // Point n holds (n, n/2, -n), so a point's x gives back its index in the grid.
  for (int64_t n = 0; n < grid.PointCount(); ++n) grid.points[n] = Vector3(n, n * 0.5f, -n);
  Vector3 p;
  ASSERT_TRUE(GetGridPoint(grid, 1, 1, 2, p));
  // Entry i + nx x (j + ny x k) = 1 + 2 x (1 + 2 x 2) = 11.
  EXPECT_FLOAT_EQ(p.x, 11.0f);
  EXPECT_FLOAT_EQ(p.y, 5.5f);
  const Vector3 before = p;
  // Each index is checked against its own dimension, and a rejected lookup leaves p unchanged.
  EXPECT_FALSE(GetGridPoint(grid, 2, 0, 0, p));
  EXPECT_FALSE(GetGridPoint(grid, 0, -1, 0, p));
  EXPECT_FALSE(GetGridPoint(grid, 0, 0, 3, p));
  EXPECT_FLOAT_EQ(p.x, before.x);

  LogCapture log;
  DumpVectorGrid(grid);
  // Each block is one i value followed by "-- ". Each line within a block is one j value, and k
  // runs across the line. For example, i=0, j=1 gives indices 2, 6 and 10.
  EXPECT_EQ(log.text,
            "(0,0,0):(4,2,-4):(8,4,-8):\n"
            "(2,1,-2):(6,3,-6):(10,5,-10):\n"
            "-- \n"
            "(1,0.5,-1):(5,2.5,-5):(9,4.5,-9):\n"
            "(3,1.5,-3):(7,3.5,-7):(11,5.5,-11):\n"
            "-- \n");
  VectorGrid none(nullptr);
  log.Clear();
  // A grid that was never sized dumps nothing and rejects every lookup.
  DumpVectorGrid(none);
  EXPECT_FALSE(GetGridPoint(none, 0, 0, 0, p));
  EXPECT_EQ(log.text, "");
}

}  // namespace
