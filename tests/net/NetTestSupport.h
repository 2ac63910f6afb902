#pragma once
// Shared helpers of the network tests: a recording stand-in for the GUI's
// component message dispatch, readable renderings of argument lists, and
// small byte builders for hand-made messages and stream records.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Log.h"
#include "net/NetManager.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"

namespace nettest {

// "s:text", "i:5", "f:1.5", "o:42", "b:0a0b", "-" for an empty value.
inline std::string Describe(const ScriptValue& v) {
  char tmp[64];
  switch (v.Type()) {
    case SVT_STRING:
      return std::string("s:") + v.Text();
    case SVT_INT:
      return "i:" + std::to_string(v.Int());
    case SVT_FLOAT:
      std::snprintf(tmp, sizeof tmp, "f:%g", v.Float());
      return tmp;
    case SVT_OBJECT:
      return "o:" + std::to_string(v.Handle());
    case SVT_BUFFER: {
      std::string s = "b:";
      for (size_t i = 0; i < v.BufferLength(); ++i) {
        std::snprintf(tmp, sizeof tmp, "%02x", v.BufferData()[i]);
        s += tmp;
      }
      return s;
    }
    case SVT_NONE:
      return "-";
    default:
      return "t" + std::to_string(v.Type());
  }
}

inline std::string Describe(const ScriptArgList& list) {
  std::string s;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) s += ' ';
    s += Describe(*list.At(i));
  }
  return s;
}

// Every message the network library hands to a script component, as
// "<component>|<values>". An optional reaction runs inside the delivery, as
// a script handler would.
struct Recorder {
  struct Entry {
    uint32_t component;
    std::string text;
    MessageOrigin origin;
  };
  std::vector<Entry> entries;
  std::function<void(uint32_t, ScriptArgList&)> reaction;

  Recorder() { SetComponentMessageHandler(&Recorder::Deliver, this); }
  ~Recorder() { SetComponentMessageHandler(nullptr, nullptr); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  static int Deliver(uint32_t component, ScriptArgList& message, MessageOrigin origin, void* context) {
    auto* self = static_cast<Recorder*>(context);
    self->entries.push_back(Entry{component, Describe(message), origin});
    if (self->reaction) self->reaction(component, message);
    return 1;
  }
  // The texts delivered to one component, in order.
  std::vector<std::string> For(uint32_t component) const {
    std::vector<std::string> out;
    for (const Entry& e : entries)
      if (e.component == component) out.push_back(e.text);
    return out;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const Entry& e : entries)
      if (e.text.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }
  void Clear() { entries.clear(); }
};

// Little-endian byte builder.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
    return *this;
  }
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& Raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  Bytes& Str(const char* s) {
    uint16_t n = static_cast<uint16_t>(std::strlen(s) + 1);
    U8(1).U16(n);
    return Raw(s, n);
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // Patches the u16 length at the front with the current size.
  Bytes& SealMessage() {
    b[0] = b.size() & 0xFF;
    b[1] = (b.size() >> 8) & 0xFF;
    return *this;
  }
};

// A compressed block holding the bytes.
inline std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& content) {
  uLongf packed = compressBound(content.size());
  std::vector<uint8_t> z(packed);
  compress(z.data(), &packed, content.data(), content.size());
  z.resize(packed);
  return Bytes().U16(0xFFFF).U32(static_cast<uint32_t>(z.size() + 10)).U32(static_cast<uint32_t>(content.size()))
      .Append(z)
      .b;
}

// A message whose first argument is name and whose other arguments are
// ints, as the codec writes it.
inline std::vector<uint8_t> Message(const char* name, std::initializer_list<int32_t> ints = {}) {
  Bytes m;
  m.U16(0).Str(name);
  for (int32_t i : ints) m.U8(2).U32(static_cast<uint32_t>(i));
  return m.SealMessage().b;
}

// Builds a list from names and ints, for sending.
inline void SetList(ScriptArgList& list, const char* name, std::initializer_list<int32_t> ints = {}) {
  list.At(0)->SetString(name);
  int n = 1;
  for (int32_t i : ints) list.At(n++)->SetInt(i);
  list.SetCount(n);
}

}  // namespace nettest
