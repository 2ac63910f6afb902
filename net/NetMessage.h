#pragma once
// A network message: a script argument list on the wire. A u16 total length
// (the length field included) is followed by the arguments, each a one-byte
// tag equal to the value's type and its payload, little-endian:
//   0 uninitialised   4 bytes, written as 0 (read back as the int 0)
//   1 string          u16 length L (NUL included), L bytes ending in NUL
//   2 int, 3 float    4 bytes
//   4 byte buffer     u16 length L, L bytes
//   6 object          the 32-bit engine handle (a script-owned pointer goes
//                     out as 0: an address means nothing to the peer)
// Argument 0 names the script handler. At most 17 arguments.
#include <cstddef>
#include <cstdint>

class ScriptArgList;

enum NetArgTag : uint8_t {
  NET_ARG_NONE = 0,
  NET_ARG_STRING = 1,
  NET_ARG_INT = 2,
  NET_ARG_FLOAT = 3,
  NET_ARG_BUFFER = 4,
  NET_ARG_OBJECT = 6,
};

namespace NetMessage {

// The longest message a stream may carry.
constexpr uint32_t kMaxLength = 0x4000;

// Encodes list into buffer. Returns the message length, or 0 when it is not
// sent: a value of a type the format does not carry (logged), or a message
// that does not stay below capacity or above kMaxLength (logged).
uint16_t Write(const ScriptArgList& list, uint8_t* buffer, uint32_t capacity);

// Decodes one message of exactly length bytes into list. Returns false, with
// a log line, and list's count 0 when the message is malformed: a length field
// that differs from length, an unknown tag, more than 17 arguments, a text of
// length 0 or without its NUL, or an argument that runs past the end.
bool Read(ScriptArgList& list, const uint8_t* bytes, size_t length);

}  // namespace NetMessage
