#pragma once
// The body of the stream parser's fuzz target, kept in a header so that the
// network tests can replay inputs the fuzzer once found. The first byte picks
// how the rest is cut into receives (whole, or pieces of 1 to 64 bytes); the
// rest goes through the parser of a socket-less connection whose handlers
// may close it or release its raw block, and through the message decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/NetClient.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "script/ComponentMessages.h"

namespace netstreamfuzz {

class Connection : public NetClient {
public:
  explicit Connection(NetManager* m) : NetClient(m, nullptr, 1) {}
  bool IsOpen() const override { return !closed_; }
  void Close(int) override {
    closed_ = true;
    DropBuffers();
  }

private:
  bool closed_ = false;
};

inline int React(uint32_t, ScriptArgList& message, MessageOrigin, void* context) {
  auto* c = static_cast<Connection*>(context);
  const char* name = message.At(0)->Text();
  if (std::strcmp(name, "Close") == 0) c->Close(0);
  if (std::strcmp(name, "Release") == 0) c->ReleaseRawBlock();
  return 1;
}

inline void Run(const uint8_t* data, size_t size) {
  if (size == 0) return;
  static NetManager* manager = new NetManager();
  uint8_t mode = data[0];
  ++data;
  --size;
  {
    ScriptArgList list;
    NetMessage::Read(list, data, size);
  }
  auto* c = new Connection(manager);
  SetComponentMessageHandler(&React, c);
  size_t piece = (mode & 0x80) ? size : static_cast<size_t>((mode & 0x3F) + 1);
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    c->ParseStream(data + at, static_cast<uint32_t>(n));
  }
  SetComponentMessageHandler(nullptr, nullptr);
  delete c;
}

}  // namespace netstreamfuzz
