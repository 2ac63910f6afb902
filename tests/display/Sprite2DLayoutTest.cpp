// Sprite2D: texts and areas laid out in lines with the pen rules, aligned
// in their container, coloured, given their depth and clipped; the
// positions are worked out by hand from the glyph sizes of FontGlyphs.
#include <cmath>

#include "SpriteTestSupport.h"
#include "display/Sprite2D.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "tests/core/LogCapture.h"

namespace {

struct Sprite2DTest : EngineFixture, FontGlyphs {
  TestContainer container;
  Sprite2D* sprite = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    sprite = engine.NewSprite2D();
    ASSERT_NE(sprite, nullptr);
    sprite->SetMaterial(&font.material);
  }
  // Attaches the container with a placement.
  void Place(const SpritePlacement& p) {
    container.placement = p;
    sprite->SetContainer(&container);
    sprite->Invalidate();
  }
  void Show(const char* text) {
    sprite->SetText(text);
    engine.Update();
  }
  float X(int quad, int corner) const { return sprite->VertexX(4 * quad + corner); }
  float Y(int quad, int corner) const { return sprite->VertexY(4 * quad + corner); }
  float U(int quad, int corner) const { return sprite->VertexU(4 * quad + corner); }
  float V(int quad, int corner) const { return sprite->VertexV(4 * quad + corner); }
  // The lines the display list draws, in chain order.
  std::vector<int> DrawnLines() const {
    std::vector<int> out;
    for (GraphicCommand* c = sprite->DisplayList(); c; c = c->next)
      for (int i = 0; i < sprite->LineCapacity(); ++i)
        if (c == sprite->LineRecord(i) && c->op == GC_DrawIndexedList) out.push_back(i);
    return out;
  }
  // (first quad, quads) that line i draws.
  std::pair<int, int> Span(int i) const {
    const MeshBuffer* mesh = sprite->LineMesh(i);
    return {mesh->firstIndex / 6, mesh->faceCount / 2};
  }
};

SpritePlacement At(float x, float y, float w, float h) {
  SpritePlacement p;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  return p;
}

}  // namespace

TEST_F(Sprite2DTest, EmptyTextDrawsNothingUntilATextComes) {
  Show("");
  EXPECT_EQ(sprite->Length(), 0);
  EXPECT_EQ(sprite->DisplayRecord(2)->next, nullptr);
  EXPECT_TRUE(DrawnLines().empty());
  Show("AB");
  EXPECT_EQ(DrawnLines(), std::vector<int>{0});
  EXPECT_EQ(Span(0), std::make_pair(0, 2));
  EXPECT_EQ(sprite->LineMesh(0)->vertexCount, 8);
  EXPECT_STREQ(sprite->GetText(), "AB");
  renderer.ClearCalls();
  renderer.Execute(sprite->DisplayList());
  EXPECT_EQ(LinesWith("DrawMesh"), std::vector<std::string>{"DrawMesh list indexed 4 faces stride 28"});
  // Area mode has no text.
  sprite->SetArea('B');
  EXPECT_EQ(sprite->GetText(), nullptr);
  EXPECT_EQ(sprite->GetArea(), 'B');
}

TEST_F(Sprite2DTest, CapacitiesGrowInStepsOf16AndIndicesFollow) {
  Show("0123456789abcdef");
  EXPECT_EQ(sprite->QuadCapacity(), 32);
  Show("12345");
  EXPECT_EQ(sprite->QuadCapacity(), 32);
  Sprite2D* other = engine.NewSprite2D();
  other->SetText("12345");
  EXPECT_EQ(other->QuadCapacity(), 16);
  Sprite2D* icon = engine.NewSprite2D();
  icon->SetArea(3);
  EXPECT_EQ(icon->QuadCapacity(), 1);
  const uint16_t expected[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sprite->Indices()[i], expected[i]) << i;
  EXPECT_EQ(sprite->Indices()[6 * 31 + 4], 4 * 31 + 3);
}

TEST_F(Sprite2DTest, LineBreaksMakeLines) {
  const struct {
    const char* text;
    std::vector<std::pair<int, int>> spans;  // first quad, quads
    std::vector<float> widths;
  } cases[] = {
      {"A\rB", {{0, 2}, {2, 1}}, {10, 12}},
      {"A\r", {{0, 2}}, {10}},  // a final break opens no line
      {"A\r\nB", {{0, 2}, {2, 1}, {3, 1}}, {10, 5, 12}},  // the middle line is empty: CR's width
      {"\rAB", {{0, 1}, {1, 2}}, {5, 22}},
      {"\r", {{0, 1}}, {5}},
  };
  for (const auto& c : cases) {
    Show(c.text);
    ASSERT_EQ(sprite->LineCount(), static_cast<int>(c.spans.size())) << c.text;
    std::vector<int> all;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(Span(static_cast<int>(i)), c.spans[i]) << c.text << " line " << i;
      EXPECT_FLOAT_EQ(sprite->LineWidth(static_cast<int>(i)), c.widths[i]) << c.text << " line " << i;
      all.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(DrawnLines(), all) << c.text;
  }
  // Line capacity grows in steps of 16.
  EXPECT_EQ(sprite->LineCapacity(), 16);
  // Lines go down by the line height (CR's area, 16 pixels).
  Show("A\r\nB");
  EXPECT_FLOAT_EQ(Y(0, 0), -0.5f);
  EXPECT_FLOAT_EQ(Y(1, 0), -0.5f);
  EXPECT_FLOAT_EQ(Y(2, 0), 15.5f);
  EXPECT_FLOAT_EQ(Y(3, 0), 31.5f);
  EXPECT_FLOAT_EQ(X(3, 0), -0.5f);
}

TEST_F(Sprite2DTest, PenRulesForTabsAndSilentCodes) {
  // A tab moves the pen by 10 whatever its own area (A's, 10 wide) and is
  // drawn; codes 4 and 26 are drawn and do not move the pen.
  const struct {
    const char* text;
    std::vector<float> x0;  // left edge of each quad
    float width;
  } cases[] = {
      {"A\tB", {-0.5f, 9.5f, 19.5f}, 32.0f},
      {"A\x04" "B", {-0.5f, 9.5f, 9.5f}, 22.0f},
      {"A\x1A" "B", {-0.5f, 9.5f, 9.5f}, 22.0f},
      {"A\xC8" "B", {-0.5f, 9.5f, 9.5f}, 22.0f},  // no area: an empty quad, no room
  };
  for (const auto& c : cases) {
    Show(c.text);
    for (size_t k = 0; k < c.x0.size(); ++k) EXPECT_FLOAT_EQ(X(static_cast<int>(k), 0), c.x0[k]) << c.text << " " << k;
    EXPECT_FLOAT_EQ(sprite->LineWidth(0), c.width) << c.text;
  }
  // The quad of a code without area is empty.
  EXPECT_FLOAT_EQ(X(1, 0), X(1, 1));
  EXPECT_FLOAT_EQ(Y(1, 0), Y(1, 2));
  // Container x offset adds spacing after every character.
  SpritePlacement p = At(0, 0, 300, 100);
  p.offsetX = 3.0f;
  Place(p);
  Show("ABA");
  EXPECT_FLOAT_EQ(X(1, 0), 12.5f);
  EXPECT_FLOAT_EQ(X(2, 0), 27.5f);
}

TEST_F(Sprite2DTest, TextHeightForVerticalAlignment) {
  // CR's area is 16 high and the container's y offset 2: lines are 18
  // apart. Bottom alignment in a box 100 high puts the text's top at
  // 100 - H.
  SpritePlacement p = At(0, 0, 300, 100);
  p.offsetY = 2.0f;
  p.vAlign = 2;
  Place(p);
  Show("AB");  // H 18
  EXPECT_FLOAT_EQ(Y(0, 0), 81.5f);
  Show("TA");  // the 30-pixel first glyph: H 30
  EXPECT_FLOAT_EQ(Y(0, 0), 69.5f);
  Show("TA\rB");  // the first glyph does not push line 2 down: H 18 + 18
  EXPECT_FLOAT_EQ(Y(0, 0), 63.5f);
  EXPECT_FLOAT_EQ(Y(3, 0), 81.5f);
  EXPECT_FLOAT_EQ(sprite->VerticalScale(), 1.0f);
}

TEST_F(Sprite2DTest, HorizontalModesOfOneLine) {
  // Six C glyphs: one line 120 wide, in a container at x 30 with hotspot 5.
  const struct {
    int mode;
    float width;
    float scale;
    float left;   // quad 0's left edge
    float right;  // quad 5's right edge
  } cases[] = {
      {0, 200, 1.0f, 34.5f, 154.5f},
      {1, 200, 1.0f, 74.5f, 194.5f},
      {2, 200, 1.0f, 114.5f, 234.5f},
      {3, 200, 200.0f / 120.0f, 34.5f, 234.5f},
      {5, 200, 1.0f, 34.5f, 154.5f},             // narrower: kept
      {5, 100, 100.0f / 120.0f, 34.5f, 134.5f},  // wider: shrunk to fit
      {4, 200, 1.0f, 34.5f, 154.5f},             // proportional with vertical mode 0 (scale 1)
      {7, 200, 1.0f, 34.5f, 154.5f},             // unknown: as 0
      {1, 71, 1.0f, -24.5f + 35.0f, 95.5f + 35.0f},  // -24.5 + 35 = 10.5 rounds to 11
  };
  for (const auto& c : cases) {
    SpritePlacement p = At(30, 0, c.width, 50);
    p.hotspotX = 5.0f;
    p.hAlign = c.mode;
    Place(p);
    Show("CCCCCC");
    EXPECT_FLOAT_EQ(sprite->LineScale(0), c.scale) << c.mode << " " << c.width;
    EXPECT_FLOAT_EQ(X(0, 0), c.left) << c.mode << " " << c.width;
    EXPECT_FLOAT_EQ(X(5, 1), c.right) << c.mode << " " << c.width;
  }
  // Text positions round to the nearest pixel, halves up: -24.5 becomes -24.
  Place(At(0, 0, 71, 50));
  container.placement.hAlign = 1;
  Show("CCCCCC");
  EXPECT_FLOAT_EQ(X(0, 0), -24.5f);
  // An area is not rounded.
  sprite->SetArea('C');
  engine.Update();
  EXPECT_FLOAT_EQ(X(0, 0), 25.0f);
  EXPECT_FLOAT_EQ(sprite->LineWidth(0), 20.0f);
}

TEST_F(Sprite2DTest, LinesAlignOneByOne) {
  SpritePlacement p = At(0, 0, 100, 60);
  p.hAlign = 1;
  Place(p);
  Show("CC\rA");
  EXPECT_FLOAT_EQ(X(0, 0), 29.5f);  // (100 - 40) / 2
  EXPECT_FLOAT_EQ(X(3, 0), 44.5f);  // (100 - 10) / 2

  // Shrinking lines start from the scale the line before ended with, and
  // never come out wider than the container.
  container.placement.hAlign = 5;
  Show("CCCCCC\rCCCCCCCCCC\rA");
  EXPECT_FLOAT_EQ(sprite->LineScale(0), 100.0f / 120.0f);
  EXPECT_FLOAT_EQ(sprite->LineScale(1), 0.5f);
  EXPECT_FLOAT_EQ(sprite->LineScale(2), 0.5f);

  // Proportional: the smallest of height / H and width / line width.
  container.placement.hAlign = 4;
  container.placement.vAlign = 4;
  Show("CC\rA");  // H 32
  EXPECT_FLOAT_EQ(sprite->VerticalScale(), 60.0f / 32.0f);
  EXPECT_FLOAT_EQ(sprite->LineScale(0), 60.0f / 32.0f);
  EXPECT_FLOAT_EQ(sprite->LineScale(1), 60.0f / 32.0f);
  // Scaled vertices keep their pixel centres: (x0 + 0.5) x s + x - 0.5.
  EXPECT_FLOAT_EQ(X(1, 1), 40.0f * 60.0f / 32.0f - 0.5f);
  EXPECT_FLOAT_EQ(Y(3, 0), 16.0f * 60.0f / 32.0f - 0.5f);
}

TEST_F(Sprite2DTest, ClippingCutsQuadsAtTheEdges) {
  SpritePlacement p = At(10, 0, 300, 100);
  p.clip = 1;
  container.clipRect[0] = 0;
  container.clipRect[1] = 0;
  container.clipRect[2] = 100;
  container.clipRect[3] = 100;
  Place(p);
  // C's texture spans u 38/256 to 58/256 and v 1 to 1 - 12/256.
  Show("CCCCCCC");  // 140 wide from x 10: quad 4 crosses the right edge (99.5)
  EXPECT_EQ(DrawnLines(), std::vector<int>{0});
  EXPECT_EQ(Span(0), std::make_pair(0, 5));
  EXPECT_FLOAT_EQ(X(4, 1), 99.5f);
  EXPECT_FLOAT_EQ(X(4, 3), 99.5f);
  EXPECT_FLOAT_EQ(U(4, 1), 48.0f / 256.0f);
  EXPECT_FLOAT_EQ(U(4, 0), 38.0f / 256.0f);

  // Quad 0 wholly left, quad 1 across the left edge (a whole negative
  // position is not moved by the rounding).
  container.placement.x = -30;
  Show("CCCCCCC");
  EXPECT_EQ(Span(0), std::make_pair(1, 6));
  EXPECT_FLOAT_EQ(X(1, 0), -0.5f);
  EXPECT_FLOAT_EQ(U(1, 0), 48.0f / 256.0f);
  EXPECT_FLOAT_EQ(U(1, 1), 58.0f / 256.0f);

  container.placement.x = 150;  // wholly right of the rectangle
  Show("CCCCCCC");
  EXPECT_TRUE(DrawnLines().empty());

  // Bottom edge at 9.5: line 1 cut, line 2 (from y 15.5) not drawn.
  container.placement.x = 0;
  container.clipRect[3] = 10;
  Show("CC\rCC");
  EXPECT_EQ(DrawnLines(), std::vector<int>{0});
  EXPECT_EQ(sprite->LineRecord(1)->op, 0);
  EXPECT_FLOAT_EQ(Y(0, 2), 9.5f);
  EXPECT_FLOAT_EQ(V(0, 2), 1.0f - 10.0f / 256.0f);
  EXPECT_FLOAT_EQ(Y(0, 0), -0.5f);

  // Top edge at 4.5.
  container.clipRect[1] = 5;
  container.clipRect[3] = 100;
  Show("CC");
  EXPECT_FLOAT_EQ(Y(1, 0), 4.5f);
  EXPECT_FLOAT_EQ(Y(1, 1), 4.5f);
  EXPECT_FLOAT_EQ(V(1, 0), 1.0f - 5.0f / 256.0f);
  EXPECT_FLOAT_EQ(Y(1, 2), 11.5f);

  // Quads of one line differ in height: only those that cross an edge are
  // cut (the 12-pixel B stays whole under a bottom edge at 19.5 that cuts
  // the 30-pixel T).
  container.clipRect[1] = 0;
  container.clipRect[3] = 20;
  Show("TB");
  EXPECT_FLOAT_EQ(Y(0, 2), 19.5f);
  EXPECT_FLOAT_EQ(Y(1, 2), 11.5f);
}

TEST_F(Sprite2DTest, ContainerColourAndDepth) {
  SpritePlacement p = At(0, 0, 100, 100);
  p.colour = 0x80FF8040u;
  Place(p);
  Show("AB");
  for (int v = 0; v < 8; ++v) EXPECT_EQ(sprite->VertexColour(v), 0x80FF8040u);
  container.placement.colour = 0xFFFFFFFFu;
  container.placement.finalModulate = 0x80808080u;
  Show("BA");
  EXPECT_EQ(sprite->VertexColour(7), 0x80808080u);
  container.placement.finalModulate = 0xFFFFFFFFu;
  Show("AB");
  EXPECT_EQ(sprite->VertexColour(0), 0xFFFFFFFFu);

  // The material draws without the depth buffer: the quads keep their z.
  sprite->SetZBufferValue(0.25f);
  sprite->Invalidate();
  engine.Update();
  EXPECT_FLOAT_EQ(sprite->VertexZ(0), 0.01f);
  sprite->SetZBufferMode(ZMODE_TEST_WRITE, 4);
  sprite->Invalidate();
  engine.Update();
  EXPECT_FLOAT_EQ(sprite->VertexZ(5), 0.25f);
  EXPECT_FLOAT_EQ(sprite->GetZBufferValue(), 0.25f);
}

TEST_F(Sprite2DTest, PoolAndLongTexts) {
  LogCapture log;
  std::string huge(Sprite2D::kMaxQuads + 5, 'A');
  Show(huge.c_str());
  EXPECT_EQ(sprite->Length(), Sprite2D::kMaxQuads);
  EXPECT_EQ(sprite->QuadCapacity(), Sprite2D::kMaxQuads);
  EXPECT_EQ(sprite->Indices()[6 * (Sprite2D::kMaxQuads - 1) + 4], 65535);
  EXPECT_EQ(log.lines, 1);
  engine.DeleteSprite(sprite);
  while (engine.FindFreeSpriteSlot() >= 0) ASSERT_NE(engine.NewSprite2D(), nullptr);
  EXPECT_EQ(engine.NewSprite2D(), nullptr);
  EXPECT_EQ(engine.NewSprite2DUT(), nullptr);
}
