#pragma once
// What a scene object tells about its building and uploading: the upload
// and release chains run Callback (through GC_Callback) before each texture
// and each element, ElementBuilt is called once per element while the
// object is built, and Done once an object that uploads at once has
// finished.
#include "render/GraphicCommand.h"

class SceneProgress : public GraphicCallback {
public:
  // Run by the chains, one step of uploading or releasing.
  void Callback() override {}
  virtual void Done() {}
  virtual void ElementBuilt() {}
};
