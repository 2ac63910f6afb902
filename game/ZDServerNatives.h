#pragma once
// The holder of the server natives: the scripts' road to the game server.
// It keeps the server and registers the natives on a script program; every
// native reaches the server through it.
#include <cstdint>

#include "script/NativeFunction.h"

class Parser;
class ZDServer;

class ZDServerNatives {
public:
  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // Registers the natives on program (null: none) bound to this holder.
  ZDServerNatives(Parser* program, ZDServer* server);
  ZDServerNatives(const ZDServerNatives&) = delete;
  ZDServerNatives& operator=(const ZDServerNatives&) = delete;

  void Register(Parser* program);
  ZDServer* GetServer() const { return server_; }

private:
  ZDServer* server_;
};
