// 2D sprite bases: the material copy and the modes set in it, and the text
// measures against hand-worked widths and heights.
#include "DisplayTestSupport.h"
#include "tests/core/LogCapture.h"

using Sprite2DBaseTest = EngineFixture;

TEST_F(Sprite2DBaseTest, SetMaterialCopiesTheRecordAndTakesTheEngineDefaults) {
  TestMaterial sheet({{16, 16}});
  sheet.record.stages[0].colourFlags = 0x84;
  sheet.record.stages[1].colourFlags = 0x88;
  sheet.record.textureFactor = 0x80FF0000u;
  sheet.record.blendMode = BLEND_ADD;
  TestSprite* sprite = NewTestSprite();
  EXPECT_EQ(sprite->DisplayList()->op, 0);
  EXPECT_EQ(sprite->GetMaterial(), nullptr);

  sprite->SetMaterial(&sheet.material);
  EXPECT_EQ(sprite->GetMaterial(), &sheet.material);
  EXPECT_EQ(sprite->DisplayList()->op, GC_SetMaterial);
  EXPECT_EQ(sprite->DisplayList()->data, &sprite->MaterialRecord());
  EXPECT_EQ(sprite->MaterialRecord().stages[0].colourFlags, 17u);
  EXPECT_EQ(sprite->MaterialRecord().stages[0].alphaFlags, 17u);
  EXPECT_EQ(sprite->MaterialRecord().stages[1].colourFlags, 0x88u);
  EXPECT_EQ(sprite->MaterialRecord().textureFactor, 0x80FF0000u);
  EXPECT_EQ(sprite->MaterialRecord().blendMode, BLEND_OPAQUE);
  EXPECT_EQ(sprite->IsDirty(), 1);
  EXPECT_EQ(engine.DirtyCount(), 1);
  // The material's own record is untouched, and later changes to it do not
  // reach the sprite.
  EXPECT_EQ(sheet.record.stages[0].colourFlags, 0x84u);
  sheet.record.textureFactor = 0xFFFFFFFFu;
  EXPECT_EQ(sprite->MaterialRecord().textureFactor, 0x80FF0000u);

  // New defaults reach sprites that take a material afterwards.
  engine.SetDefaultShadingMode(0x21, 0x12);
  engine.SetDefaultBlendingMode(BLEND_MODULATE);
  TestSprite* later = NewTestSprite();
  later->SetMaterial(&sheet.material);
  EXPECT_EQ(later->MaterialRecord().stages[0].colourFlags, 0x21u);
  EXPECT_EQ(later->MaterialRecord().stages[0].alphaFlags, 0x12u);
  EXPECT_EQ(later->MaterialRecord().blendMode, BLEND_MODULATE);
  EXPECT_EQ(sprite->MaterialRecord().stages[0].colourFlags, 17u);
}

TEST_F(Sprite2DBaseTest, SetMaterialWithoutAMaterialChangesNothing) {
  LogCapture log;
  TestSprite* sprite = NewTestSprite();
  sprite->SetMaterial(nullptr);
  EXPECT_EQ(sprite->DisplayList()->op, 0);
  EXPECT_EQ(sprite->IsDirty(), 0);
  EXPECT_EQ(engine.DirtyCount(), 0);
  EXPECT_EQ(log.lines, 1);
}

TEST_F(Sprite2DBaseTest, AlphaBlendedMaterialsKeepBlendingWithAlpha) {
  TestMaterial glass({{16, 16}});
  glass.record.blendMode = BLEND_ALPHA;
  TestSprite* sprite = NewTestSprite();
  sprite->SetMaterial(&glass.material);
  EXPECT_EQ(sprite->MaterialRecord().blendMode, BLEND_ALPHA);
  for (int32_t mode : {BLEND_OPAQUE, BLEND_ADD, 0})
    sprite->SetBlendingMode(mode);
  EXPECT_EQ(sprite->MaterialRecord().blendMode, BLEND_ALPHA);

  TestMaterial wood({{16, 16}});
  TestSprite* plain = NewTestSprite();
  plain->SetMaterial(&wood.material);
  for (int32_t mode : {BLEND_ADD, BLEND_MODULATE2X, BLEND_OPAQUE}) {
    plain->SetBlendingMode(mode);
    EXPECT_EQ(plain->MaterialRecord().blendMode, mode);
  }
  // Once alpha blending is set, it stays.
  plain->SetBlendingMode(BLEND_ALPHA);
  plain->SetBlendingMode(BLEND_ADD);
  EXPECT_EQ(plain->MaterialRecord().blendMode, BLEND_ALPHA);
}

TEST_F(Sprite2DBaseTest, ShadingFillAndDepthModesQueueNothing) {
  LogCapture log;
  TestMaterial wood({{16, 16}});
  TestSprite* sprite = NewTestSprite();
  sprite->SetMaterial(&wood.material);
  engine.Update();
  ASSERT_EQ(sprite->IsDirty(), 0);

  sprite->SetShadingMode(0x84, 0x82, 1);
  EXPECT_EQ(sprite->MaterialRecord().stages[1].colourFlags, 0x84u);
  EXPECT_EQ(sprite->MaterialRecord().stages[1].alphaFlags, 0x82u);
  EXPECT_EQ(sprite->MaterialRecord().stages[0].colourFlags, 17u);
  sprite->SetShadingMode(1, 1, 2);  // no third stage
  sprite->SetShadingMode(1, 1, -1);
  EXPECT_EQ(log.lines, 2);

  sprite->SetZBufferMode(ZMODE_TEST_WRITE, ZCMP_LESS);
  EXPECT_EQ(sprite->MaterialRecord().depth.apply, ZAPPLY_MODE | ZAPPLY_COMPARE);
  EXPECT_EQ(sprite->GetZBufferRWMode(), ZMODE_TEST_WRITE);
  EXPECT_EQ(sprite->GetZBufferCompare(), ZCMP_LESS);
  // A new material brings its own depth words back.
  sprite->SetMaterial(&wood.material);
  EXPECT_EQ(sprite->GetZBufferRWMode(), wood.record.depth.mode);
  engine.Update();

  sprite->SetFillMode(2);
  EXPECT_EQ(sprite->FillMode(), 2);
  EXPECT_EQ(sprite->IsDirty(), 0);
  EXPECT_EQ(engine.DirtyCount(), 0);
  // The new fill mode applies the next time the list runs.
  renderer.ClearCalls();
  renderer.Execute(sprite->DisplayList());
  EXPECT_EQ(LinesWith("SetFillMode"), std::vector<std::string>{"SetFillMode 2"});
}

// Areas: A 10 wide, B 12, D 7, carriage return 5 (16 high), line feed 3; a
// code nobody mapped shows area 0 (A); code 200 names an area the material
// does not have.
struct TextMeasureTest : EngineFixture {
  TestMaterial font{{{10, 12}, {12, 12}, {7, 12}, {5, 16}, {3, 14}}};
  TestSprite* sprite = nullptr;
  void SetUp() override {
    EngineFixture::SetUp();
    uint8_t* map = font.material.CharacterMap();
    std::fill(map, map + 256, 0);
    map['A'] = 0;
    map['B'] = 1;
    map['D'] = 2;
    map[13] = 3;
    map[10] = 4;
    map[200] = 9;
    sprite = NewTestSprite();
    sprite->SetMaterial(&font.material);
  }
};

TEST_F(TextMeasureTest, HandWorkedMeasures) {
  struct Case {
    const char* text;
    float width, maxWidth, height;
  } cases[] = {
      // Lines walked from the end: "\nD" 10, "\r" 5, "AB" 22.
      {"AB\r\nD", 7, 22, 48},
      {"", 0, 0, 0},
      {"A", 10, 10, 16},
      {"ABD", 29, 29, 16},
      // A final break: the last line is empty, the break counts with it.
      {"AB\n", 0, 22, 32},
      // A leading break belongs to the first line, which it makes the widest.
      {"\rBB", 24, 29, 32},
      {"D\n\nD", 7, 10, 48},
      // Unmapped codes draw area 0; an area past the material measures 0.
      {"zz", 20, 20, 16},
      {"A\xC8" "B", 22, 22, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(sprite->PrecalcTextWidth(c.text), c.width);
    EXPECT_FLOAT_EQ(sprite->PrecalcMaxTextWidth(c.text), c.maxWidth);
    EXPECT_FLOAT_EQ(sprite->PrecalcTextHeight(c.text), c.height);
  }
}

TEST_F(TextMeasureTest, MeasuresFollowTheMapSizeAndNeedAMaterial) {
  // The areas were cut for a 256-pixel map; a 512-pixel map doubles them.
  font.material.SetMapSize(512.0f, 512.0f);
  EXPECT_FLOAT_EQ(sprite->PrecalcTextWidth("AB"), 44.0f);
  EXPECT_FLOAT_EQ(sprite->PrecalcTextHeight("A\rB"), 64.0f);

  LogCapture log;
  TestSprite* bare = NewTestSprite();
  EXPECT_EQ(bare->PrecalcTextWidth("AB"), 0.0f);
  EXPECT_EQ(bare->PrecalcMaxTextWidth("AB"), 0.0f);
  EXPECT_EQ(bare->PrecalcTextHeight("AB"), 0.0f);
  EXPECT_EQ(log.lines, 3);
  EXPECT_EQ(sprite->PrecalcTextWidth(nullptr), 0.0f);
}
