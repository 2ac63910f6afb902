#pragma once
// A NetClient with no socket that counts as open until it is closed, so the
// stream parser can be fed directly. Its close records the error instead of
// posting events.
#include <string>

#include "net/NetClient.h"

class StreamProbe : public NetClient {
public:
  StreamProbe(NetManager* m, uint32_t component) : NetClient(m, nullptr, component) {}
  bool IsOpen() const override { return !closed; }
  void Close(int error) override {
    if (closed) return;
    closed = true;
    closeError = error;
    ++closes;
    DropBuffers();
  }
  bool closed = false;
  int closeError = 0;
  int closes = 0;
};
