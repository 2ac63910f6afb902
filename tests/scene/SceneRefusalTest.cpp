// Damaged and malformed scene files: each is refused with one log line that
// names the file and the offset, and the scene keeps what it held.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "SceneTestSupport.h"

// These are the bytes of a full scene, which the last two tests cut short and damage byte by byte.
std::string FullSceneForTests();

namespace {

// A scene holding one material "keep" and one light before the bad load.
struct KeptScene {
  // LoadBuffer returns 0 on success. The baseline load is checked so that a failed setup is
  // reported separately from a failed refusal.
  SceneData scene{nullptr};
  KeptScene() {
    SceneFileBuilder b;
    // Every Begin is closed by an End, and every Count list by a ListEnd. The material gets kind 2
    // through the int chunk inside it.
    b.Begin(3).Count(1).Begin(48, "keep").IntChunk(49, 2).End().ListEnd().End();
    b.Begin(7).Count(1).Begin(160, "lamp").End().ListEnd().End();
    const std::string bytes = b.Finish();
    EXPECT_EQ(scene.LoadBuffer("keep.msh", bytes.data(), bytes.size(), 1), 0);
  }
  // The exact counts and the material's name and kind show that a refused load added nothing and
  // replaced nothing.
  void ExpectUnchanged() const {
    ASSERT_EQ(scene.GetMaterialCount(), 1);
    EXPECT_STREQ(scene.GetMaterial(0)->name, "keep");
    EXPECT_EQ(scene.GetMaterial(0)->kind, 2);
    ASSERT_EQ(scene.GetLightCount(), 1);
    EXPECT_EQ(scene.GetMeshCount(), 0);
    EXPECT_EQ(scene.GetAnimationCount(), 0);
    EXPECT_EQ(scene.GetTextureCount(), 0);
  }
};

std::string Build(const std::function<void(SceneFileBuilder&)>& body) {
  SceneFileBuilder b;
  body(b);
  return b.Finish();
}

// An animation with one level and one module whose body the case writes.
std::string ModuleFile(const std::function<void(SceneFileBuilder&)>& module, uint32_t frames = 1) {
  return Build([&](SceneFileBuilder& b) {
    b.Begin(8).Count(1).Begin(176, "a").Begin(177).Count(1).Begin(192);
    b.Begin(196).Count(frames);
    for (uint32_t f = 0; f < frames; ++f) b.Vec3(0, 0, 0);
    b.ListEnd().End();
    b.Begin(197).Count(1).Begin(208, "m");
    module(b);
    b.End().ListEnd().End();
    b.End().ListEnd().End().End().ListEnd().End();
  });
}

const std::string kTri = Vertices24({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

void OneItem(SceneFileBuilder& b) { b.Begin(209).Count(1).Begin(32).End().ListEnd().End(); }
// The vertex list is counted in bytes of vertex data, while the face list counts one face of 6
// bytes.
void TriangleData(SceneFileBuilder& b) {
  b.Begin(212).Count(static_cast<uint32_t>(kTri.size())).Bytes(kTri.data(), kTri.size()).ListEnd().End();
  b.Begin(213).Count(1).Bytes(Faces({0, 1, 2}).data(), 6).ListEnd().End();
}

struct BadCase {
  const char* what;
  std::string bytes;
  const char* message;  // part of the log line
};

TEST(SceneRefusal, MalformedFilesAreRefusedWhole) {
  // The expected message says 1101 bytes, so the counted text includes its NUL after the 1100
  // characters.
  std::string longText(1100, 'x');
  const std::vector<BadCase> cases = {
      {"text past 1024 bytes",
       Build([&](SceneFileBuilder& b) { b.Begin(2).Count(1).Begin(64).CountedText(longText.c_str()).End().ListEnd().End(); }),
       "text of 1101 bytes"},
      {"text without its NUL",
       Build([](SceneFileBuilder& b) { b.Begin(2).Count(1).Begin(64).Count(3).Bytes("abc", 3).ListEnd().End().ListEnd().End(); }),
       "NUL"},
      {"raw text of 0 bytes",
       Build([](SceneFileBuilder& b) {
         b.Begin(8).Count(1).Begin(176, "a").Begin(178).Count(1).Begin(224, "p").Int(0).End().ListEnd().End().End().ListEnd().End();
       }),
       "text of 0 bytes"},
      {"unnamed actor sample",
       Build([](SceneFileBuilder& b) { b.Begin(5).Count(1).Empty(128).ListEnd().End(); }), "has no name"},
      {"unnamed spline marker",
       Build([](SceneFileBuilder& b) { b.Begin(4).Begin(96).Count(1).FloatChunk(224, 1.0f).ListEnd().End().End(); }),
       "has no name"},
      {"unnamed placement set",
       Build([](SceneFileBuilder& b) { b.Begin(9).Count(1).Begin(16).End().ListEnd().End(); }), "has no name"},
      {"unnamed name list entry",
       Build([](SceneFileBuilder& b) { b.Begin(10).Count(1).Begin(48, "l").Count(1).Empty(49).ListEnd().End().ListEnd().End(); }),
       "has no name"},
      {"section twice",
       Build([](SceneFileBuilder& b) {
         b.Begin(7).Count(0).ListEnd().End();
         b.Begin(7).Count(0).ListEnd().End();
       }),
       "appears twice"},
      {"second table list longer",
       Build([](SceneFileBuilder& b) {
         // The second list holds 2 entries against the first list's 1, which the reader refuses.
         b.Begin(240).Begin(241).Count(1).Int(1).ListEnd().End().Begin(242).Count(2).Int(1).Int(2).ListEnd().End().End();
       }),
       "second list of 2"},
      {"second table list first",
       Build([](SceneFileBuilder& b) { b.Begin(240).Begin(242).Count(0).ListEnd().End().End(); }), "before its first"},
      {"more meshes than chunks",
       Build([](SceneFileBuilder& b) { b.Begin(1).Count(3).Begin(16, "m").End().ListEnd().End(); }), "offset"},
      {"count past the chunk",
       Build([](SceneFileBuilder& b) { b.Begin(7).Count(100000).ListEnd().End(); }), "offset"},
      {"vertices past the chunk",
       Build([](SceneFileBuilder& b) {
         b.Begin(1).Count(1).Begin(16, "m").Begin(20).Count(1).Begin(32).Begin(34).Count(1000).Bytes(kTri.data(), kTri.size());
         b.End().End().ListEnd().End().End().ListEnd().End();
       }),
       "offset"},
      {"element face index past its vertices",
       Build([](SceneFileBuilder& b) {
         b.Begin(1).Count(1).Begin(16, "m").Begin(20).Count(1).Begin(32);
         b.Begin(34).Count(3).Bytes(kTri.data(), kTri.size()).ListEnd().End();
         // Index 3 names a fourth vertex, but the element has only three.
         b.Begin(33).Count(1).Bytes(Faces({0, 1, 3}).data(), 6).ListEnd().End();
         b.End().ListEnd().End().End().ListEnd().End();
       }),
       "face index 3 of 3 vertices"},
      {"module counts past its vertex data",
       ModuleFile([](SceneFileBuilder& b) {
         OneItem(b);
         TriangleData(b);
         b.Begin(211).Bytes(Ints({1}).data(), 4).End();
         b.Begin(210).Bytes(Ints({4}).data(), 4).End();
       }),
       "run past its data"},
      {"module face counts past its faces",
       ModuleFile([](SceneFileBuilder& b) {
         OneItem(b);
         TriangleData(b);
         b.Begin(211).Bytes(Ints({2}).data(), 4).End();
         b.Begin(210).Bytes(Ints({3}).data(), 4).End();
       }),
       "run past its data"},
      {"negative module count",
       ModuleFile([](SceneFileBuilder& b) {
         OneItem(b);
         TriangleData(b);
         b.Begin(211).Bytes(Ints({-1}).data(), 4).End();
       }),
       "run past its data"},
      {"module face index past its item's vertices",
       ModuleFile([](SceneFileBuilder& b) {
         OneItem(b);
         b.Begin(212).Count(static_cast<uint32_t>(kTri.size())).Bytes(kTri.data(), kTri.size()).ListEnd().End();
         b.Begin(213).Count(1).Bytes(Faces({0, 1, 2}).data(), 6).ListEnd().End();
         b.Begin(211).Bytes(Ints({1}).data(), 4).End();
         b.Begin(210).Bytes(Ints({2}).data(), 4).End();
       }),
       "indexes past"},
      {"module counts missing from the chunk",
       ModuleFile([](SceneFileBuilder& b) {
         OneItem(b);
         // Four frames are requested, but the chunk holds a single int.
         b.Begin(211).Int(1).End();
       }, 4),
       "do not fit"},
      {"vector grid of zero points",
       Build([](SceneFileBuilder& b) {
         // A grid with a zero dimension is refused, as the message shows.
         b.Begin(9).Count(1).Begin(16, "src.msh").Begin(17).Count(1).Begin(32).Begin(34).Int(2).Int(0).Int(2).End();
         b.End().ListEnd().End().End().ListEnd().End();
       }),
       "vector grid of 2 x 0 x 2"},
      {"vector grid past the chunk",
       Build([](SceneFileBuilder& b) {
         // 65536 cubed points could never fit in the chunk that holds them.
         b.Begin(9).Count(1).Begin(16, "src.msh").Begin(17).Count(1).Begin(32).Begin(34).Int(65536).Int(65536).Int(65536);
         b.End().End().ListEnd().End().End().ListEnd().End();
       }),
       "vector grid of 65536"},
      {"not a chunk container", std::string("garbage, not a scene"), "not a chunk container"},
      {"empty file", std::string(), "not a chunk container"},
  };
  // Each case starts from a fresh baseline and a fresh log. The refusal must be nonzero, leave the
  // scene unchanged, and write exactly one line naming the file in parentheses, an offset and the
  // case's message.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeptScene kept;
    LogCapture log;
    EXPECT_NE(kept.scene.LoadBuffer("bad.msh", c.bytes.data(), c.bytes.size(), 1), 0);
    kept.ExpectUnchanged();
    EXPECT_NE(log.text.find("(bad.msh"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("offset "), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(c.message), std::string::npos) << log.text;
    EXPECT_EQ(log.lines, 1) << log.text;
  }
}

// Each of the 40000 items is an empty chunk, so the file stays small, yet the tables would need
// 40000 × 40000 entries.
TEST(SceneRefusal, FrameTablesPastTheBudgetAreRefused) {
  // Many items over many frames from a small file: counts given for none of
  // them, so only the tables would be large.
  const uint32_t items = 40000;
  const uint32_t frames = 40000;
  const std::string bytes = ModuleFile(
      [&](SceneFileBuilder& b) {
        b.Begin(209).Count(items);
        for (uint32_t i = 0; i < items; ++i) b.Empty(32);
        b.ListEnd().End();
      },
      frames);
  KeptScene kept;
  LogCapture log;
  EXPECT_NE(kept.scene.LoadBuffer("huge.msh", bytes.data(), bytes.size(), 1), 0);
  kept.ExpectUnchanged();
  EXPECT_NE(log.text.find("exceed the limit"), std::string::npos) << log.text;
}

TEST(SceneRefusal, EveryTruncationIsRefusedWithoutChange) {
  const std::string full = FullSceneForTests();
  LogCapture log;
  // Every prefix length from 0 up to one byte short of the full file is loaded.
  for (size_t length = 0; length < full.size(); ++length) {
    KeptScene kept;
    log.Clear();
    const int result = kept.scene.LoadBuffer("cut.msh", full.data(), length, 1);
    // The chunk reader takes a file that lacks only the root's end marker.
    if (length >= full.size() - 4 && result == 0) continue;
    ASSERT_NE(result, 0) << length;
    kept.ExpectUnchanged();
    ASSERT_EQ(log.lines, 1) << length << ": " << log.text;
    ASSERT_NE(log.text.find("(cut.msh) offset "), std::string::npos) << log.text;
  }
}

TEST(SceneRefusal, DamagedBytesNeverBreakTheReader) {
  // Every byte of a full scene replaced by a few values; the sanitizers judge
  // the reader, and a refused load leaves the scene as it was.
  const std::string full = FullSceneForTests();
  // A fixed seed makes the third replacement value repeat from run to run.
  std::mt19937 random(1234);
  LogCapture log;
  int refused = 0;
  for (size_t at = 0; at < full.size(); ++at) {
    // Each position is set to 0, to 0xFF and to one random byte.
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(random())}) {
      std::string bytes = full;
      bytes[at] = static_cast<char>(value);
      KeptScene kept;
      // Accepted loads are not checked, because a changed byte may still form a valid scene.
      if (kept.scene.LoadBuffer("flip.msh", bytes.data(), bytes.size(), 1) != 0) {
        ++refused;
        kept.ExpectUnchanged();
      }
    }
  }
  // At least one damaged copy must be refused, so the loop is known to have exercised the refusal
  // path.
  EXPECT_GT(refused, 0);
}

}  // namespace
