#pragma once
// Pieces shared by the display tests: a 2D sprite with the shape of the real
// ones (head record, fill and cull records, one quad drawn from memory,
// creation and release chains) that logs its rebuilds, a kit whose load is
// counted, a material built from a list of areas, and a menu engine
// initialised on the recording renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/DisplayObject.h"
#include "display/Kit.h"
#include "display/Material.h"
#include "display/MenuEngine.h"
#include "display/Sprite2DBase.h"
#include "render/MeshBuffer.h"
#include "render/RecordingGraphic.h"
#include "render/VertexFormat.h"

// Every rebuild appends the sprite's name here.
inline std::vector<std::string>& RebuildLog() {
  static std::vector<std::string> log;
  return log;
}

class TestSprite : public Sprite2DBase {
public:
  TestSprite(MenuEngine* engine, int32_t slot, std::string name = "")
      : Sprite2DBase(engine, slot), name_(std::move(name)), mesh_(&engine->Block()) {
    shader_.vertexFormat = engine->ScreenVertexFormat();
    mesh_.vertexShader = &shader_;
    mesh_.AllocateVertices(4, sizeof(ScreenVertex));
    mesh_.AllocateIndices(2);
    const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(mesh_.indices, quad, sizeof quad);
    mesh_.uploadIndexCount = 6;
    for (int i = 0; i < 4; ++i) records_[i] = GraphicCommand{0, nullptr, i < 3 ? &records_[i + 1] : nullptr};
    records_[0].data = &materialRecord_;
    records_[1] = GraphicCommand{GC_SetFillMode, &fillMode_, &records_[2]};
    records_[2] = GraphicCommand{GC_SetCullMode, &cullMode_, &records_[3]};
    records_[3] = GraphicCommand{0, &mesh_, nullptr};
    for (int i = 0; i < 4; ++i) pointers_[i] = &records_[i];
    displayList_ = pointers_;
    displayListLength_ = 4;
    creationChain_ = NewChain(2);
    creationChain_[0].op = GC_CreateVertexShader;
    creationChain_[0].data = &shader_;
    creationChain_[1].op = GC_UploadIndexedMesh;
    creationChain_[1].data = &mesh_;
    releaseChain_ = NewChain(2);
    releaseChain_[0].op = GC_DeleteVertexShader;
    releaseChain_[0].data = &shader_;
    releaseChain_[1].op = GC_ReleaseIndexedMesh;
    releaseChain_[1].data = &mesh_;
  }

  void SetColor(uint32_t colour) override {}
  void Rotate(float, float, float) override {}
  void ReleaseDeviceData() override { engine_->Renderer()->Command(GC_Call, releaseChain_); }
  void BuildIndices() override { indicesStale_ = 0; }
  // Draws its quad once it has something to show.
  void Rebuild() override {
    dirty_ = 0;
    RebuildLog().push_back(name_);
    records_[3].op = area_ >= 0 ? GC_DrawIndexedList : 0;
  }
  void SetArea(uint8_t area) override {
    area_ = area;
    Invalidate();
  }
  void SetText(const char*) override {}
  uint8_t GetArea() override { return static_cast<uint8_t>(area_ < 0 ? 0 : area_); }

  const std::string& Name() const { return name_; }

private:
  std::string name_;
  int32_t cullMode_ = 4;
  int32_t area_ = -1;
  VertexShaderDesc shader_;
  MeshBuffer mesh_;
  GraphicCommand records_[4];
  GraphicCommand* pointers_[4];
};

// A kit whose file is only counted, or (withScene) loaded into a scene
// object.
class TestKit : public Kit {
public:
  TestKit(MenuEngine* engine, int32_t slot, bool withScene = false)
      : Kit(engine, slot), withScene_(withScene) {}
  int32_t Load(const char* fileName) override {
    ++loads;
    loadedName = fileName;
    if (withScene_) MakeSceneObject(fileName, 0);
    loaded_ = 1;
    return 0;
  }
  int loads = 0;
  std::string loadedName;

private:
  bool withScene_;
};

struct AreaSpec {
  float width;
  float height;
};

// A material of areas whose pixel sizes are given: each area spans a
// fraction of a 256 x 256 map.
class TestMaterial {
public:
  explicit TestMaterial(const std::vector<AreaSpec>& areas) : material(nullptr, nullptr) {
    std::vector<uint8_t> vertices(areas.size() * 2 * 24, 0);
    float u = 0.0f;
    for (size_t i = 0; i < areas.size(); ++i) {
      const float a[2] = {u, 0.0f};
      const float b[2] = {u + areas[i].width / 256.0f, areas[i].height / 256.0f};
      std::memcpy(&vertices[(2 * i) * 24 + 16], a, 8);
      std::memcpy(&vertices[(2 * i + 1) * 24 + 16], b, 8);
      u += areas[i].width / 256.0f;
    }
    material.BuildAreas(vertices.data(), static_cast<int32_t>(vertices.size() / 24));
    material.SetMapSize(256.0f, 256.0f);
    material.SetRenderRecord(&record);
  }
  MaterialDesc record;
  Material material;
};

// A menu engine on the recording renderer with an 800 x 600 viewport.
struct EngineFixture : testing::Test {
  RecordingGraphic renderer;
  MenuEngine engine;

  void SetUp() override {
    RebuildLog().clear();
    ViewportDesc viewport;
    viewport.width = 800;
    viewport.height = 600;
    ASSERT_TRUE(engine.Init(&renderer, viewport, 8, 64, 32, 10.0f, 3000.0f, 1));
    renderer.ClearCalls();
  }

  TestSprite* NewTestSprite(const std::string& name = "") {
    const int32_t slot = engine.FindFreeSpriteSlot();
    if (slot < 0) return nullptr;
    return static_cast<TestSprite*>(
        engine.StoreSprite(new (&engine.Block()) TestSprite(&engine, slot, name), true));
  }

  TestKit* NewTestKit(const std::string& file = "kit.msh", bool withScene = false) {
    const int32_t slot = engine.FindFreeKitSlot();
    if (slot < 0) return nullptr;
    return static_cast<TestKit*>(
        engine.StoreKit(new (&engine.Block()) TestKit(&engine, slot, withScene), file.c_str()));
  }

  // The recorded lines that contain text.
  std::vector<std::string> LinesWith(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& line : renderer.Calls())
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }
};
