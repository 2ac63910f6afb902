#pragma once
// A 3D scene's display list (a projection chain, the race world's for one)
// shown inside a rectangle of the screen that its GUI container gives. The
// sprite sets its own viewport, clears the depth buffer, calls the scene's
// list and sets the menu engine's full-screen viewport again. It does not
// own the scene display list.
#include <cstdint>

#include "display/DisplayObject.h"
#include "render/RenderRecords.h"

class SpriteViewport : public DisplayObject {
public:
  static constexpr int32_t kRecords = 4;

  SpriteViewport(MenuEngine* engine, int32_t slot);
  ~SpriteViewport() override;

  void SetSceneDL(GraphicCommand* displayList);
  GraphicCommand* GetSceneDL() const;

  void SetColor(uint32_t) override {}
  void Rotate(float, float, float) override {}
  void ReleaseDeviceData() override {}
  void BuildIndices() override {}
  void Rebuild() override;

  const ViewportDesc& OwnViewport() const { return viewport_; }

private:
  ViewportDesc viewport_;
  GraphicCommand* records_ = nullptr;
  GraphicCommand* pointers_[kRecords] = {};
};
