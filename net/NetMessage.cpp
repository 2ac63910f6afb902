/*
 * Encodes a script argument list into one length-prefixed message and decodes a message back into
 * a list. A message is a u16 total length (counting its own two bytes), then per argument a tag
 * byte and its payload: a 4-byte word for none, numbers and objects, or a u16 length and the bytes
 * for texts (NUL included) and buffers. Write first tries WriteDirect, a single pass for numbers,
 * texts and objects, and falls back to the general writer for other types or when room runs out.
 * Read decodes into the list and leaves it with count 0 whenever any part of the message is
 * rejected.
 */
#include "net/NetMessage.h"

#include <cstring>

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/PeerText.h"
#include "script/ScriptArgList.h"

namespace {

// Appends bytes while they fit; the running size keeps counting past the
// capacity so that the caller learns the length the message would need.
struct MessageWriter {
  uint8_t* buffer;
  uint32_t capacity;
  // Starts at 2 to leave room for the length field written last.
  size_t size = 2;

  void Put(const void* bytes, size_t n) {
    // Bytes past the capacity are skipped but still counted, so size ends as the length the
    // message would need.
    if (size + n <= capacity && n) std::memcpy(buffer + size, bytes, n);
    size += n;
  }
  void PutU16(uint16_t v) { Put(&v, 2); }
  void PutU32(uint32_t v) { Put(&v, 4); }
  void PutU8(uint8_t v) { Put(&v, 1); }
};

const char* HandlerName(const ScriptArgList& list) {
  // Argument 0's text is what log lines name as the handler; an empty list gives "".
  return list.Count() > 0 ? list.At(0)->Text() : "";
}

}  // namespace

namespace NetMessage {

namespace {

// The common case in one pass: every argument a number, a text or an
// object, written straight into the buffer. Returns the length, or 0 when
// an argument needs the general writer (another type, or no room left).
uint16_t WriteDirect(const ScriptArgList& list, uint8_t* buffer, uint32_t capacity) {
  // The message must stay below capacity and within kMaxLength.
  const uint32_t limit = capacity - 1 < kMaxLength ? capacity - 1 : kMaxLength;
  // Example: capacity 100 gives limit 99; an int takes 5 bytes, the text "hi" takes 3 + 3.
  uint8_t* p = buffer + 2;
  uint8_t* const end = buffer + limit;
  const int count = list.Count();
  for (int i = 0; i < count; ++i) {
    const ScriptValue& v = *list.At(i);
    const uint8_t type = v.Type();
    if (type == SVT_INT || type == SVT_FLOAT || type == SVT_OBJECT) {
      if (end - p < 5) return 0;
      const uint32_t word = type == SVT_OBJECT ? v.ExportWord() : v.Word();
      // A number's tag is its script type itself; an object is tagged NET_ARG_OBJECT and sends its
      // export word.
      p[0] = type == SVT_OBJECT ? static_cast<uint8_t>(NET_ARG_OBJECT) : type;
      std::memcpy(p + 1, &word, 4);
      p += 5;
    } else if (type == SVT_STRING) {
      const char* text = v.Text();
      const size_t n = std::strlen(text) + 1;
      // The length field is 16 bits, so longer texts go to the general writer, which refuses them
      // with a log line.
      if (n > 0xFFFF || static_cast<size_t>(end - p) < n + 3) return 0;
      const uint16_t n16 = static_cast<uint16_t>(n);
      p[0] = NET_ARG_STRING;
      std::memcpy(p + 1, &n16, 2);
      std::memcpy(p + 3, text, n);
      p += 3 + n;
    } else {
      // Any other type: returning 0 makes Write start over with the general writer from the
      // buffer's start.
      return 0;
    }
  }
  const uint16_t length = static_cast<uint16_t>(p - buffer);
  std::memcpy(buffer, &length, 2);
  return length;
}

}  // namespace

uint16_t Write(const ScriptArgList& list, uint8_t* buffer, uint32_t capacity) {
  if (!buffer) return 0;
  if (capacity >= 3)
    if (uint16_t length = WriteDirect(list, buffer, capacity)) return length;
  MessageWriter w{buffer, capacity};
  // Put writes only from offset 2 on, so every early return leaves a length field of 0.
  if (capacity >= 2) std::memset(buffer, 0, 2);  // provisional length 0
  for (int i = 0; i < list.Count(); ++i) {
    const ScriptValue& v = *list.At(i);
    uint8_t type = v.Type();
    switch (type) {
      case SVT_NONE:
        if (i == 0)
          Log("sending uninitialized arg 0\n");
        else
          Log("sending uninitialized arg %d in %s\n", i, HandlerName(list));
        // An uninitialized argument still takes its 5 bytes, so later arguments keep their
        // positions.
        w.PutU8(NET_ARG_NONE);
        w.PutU32(0);
        break;
      case SVT_STRING: {
        const char* text = v.Text();
        size_t n = std::strlen(text) + 1;
        if (n > 0xFFFF) {
          Log("(NET) argument %d of %s: a text of %zu bytes cannot be sent\n", i, HandlerName(list), n);
          return 0;
        }
        w.PutU8(NET_ARG_STRING);
        w.PutU16(static_cast<uint16_t>(n));
        w.Put(text, n);
        break;
      }
      case SVT_INT:
      case SVT_FLOAT:
        w.PutU8(type);
        w.PutU32(v.Word());
        break;
      case SVT_BUFFER: {
        size_t n = v.BufferLength();
        w.PutU8(NET_ARG_BUFFER);
        w.PutU16(static_cast<uint16_t>(n));
        w.Put(v.BufferData(), n);
        break;
      }
      case SVT_OBJECT:
        // Only engine handles travel; a pointer the VM owns goes out as 0.
        w.PutU8(NET_ARG_OBJECT);
        w.PutU32(v.ExportWord());
        break;
      default:
        if (i == 0)
          Log("unrecognized argument 0 \n");
        else
          Log("unrecognized argument %d in %s \n", i, HandlerName(list));
        return 0;
    }
  }
  // The counted size tells whether it fit: it must stay below capacity and within kMaxLength.
  if (w.size >= capacity || w.size > kMaxLength) {
    Log("(NET) message %s of %zu bytes not sent: at most %u bytes fit\n", HandlerName(list), w.size,
        (capacity - 1 < kMaxLength ? capacity - 1 : kMaxLength));
    return 0;
  }
  uint16_t length = static_cast<uint16_t>(w.size);
  std::memcpy(buffer, &length, 2);
  return length;
}

namespace {

bool Decode(ScriptArgList& list, const uint8_t* bytes, size_t length) {
  ByteReader r(bytes, bytes ? length : 0, "NET message");
  uint16_t stated = r.ReadU16();
  if (r.Failed()) return false;
  // The length field must match the whole input exactly. Example: one int makes 2 + 5 = 7 bytes,
  // stated as 7.
  if (stated != length) {
    r.Fail("length field %u differs from the %zu bytes of the message", stated, length);
    return false;
  }
  int count = 0;
  // The arguments sent uninitialized make one line for the message, however
  // many there are.
  int uninitialized = 0, firstUninitialized = 0;
  while (r.Remaining() > 0) {
    // Checked before each tag, so the list never gets more than kCapacity arguments.
    if (count == ScriptArgList::kCapacity) {
      r.Fail("more than %d arguments", ScriptArgList::kCapacity);
      return false;
    }
    uint8_t tag = r.ReadU8();
    if (tag == SVT_REFERENCE || tag > NET_ARG_OBJECT) {
      if (count == 0)
        Log("receiving unrecognized arg 0\n");
      else
        Log("receiving unrecognized arg %d in %s\n", count, peertext::Shown(HandlerName(list)).c_str());
      r.Fail("unknown argument tag %u", tag);
      return false;
    }
    ScriptValue* v = list.At(count);
    switch (tag) {
      case NET_ARG_NONE:
        if (!r.Skip(4)) return false;
        v->SetInt(0);
        if (uninitialized++ == 0) firstUninitialized = count;
        break;
      case NET_ARG_STRING: {
        uint16_t n = r.ReadU16();
        if (r.Failed()) return false;
        if (n == 0) {
          r.Fail("argument %d: text of length 0", count);
          return false;
        }
        const uint8_t* text = r.Take(n);
        if (!text) return false;
        // Example: "hi" arrives as n = 3 with bytes h, i, 0; a last byte other than 0 is rejected.
        if (text[n - 1] != 0) {
          r.Fail("argument %d: text without its terminating NUL", count);
          return false;
        }
        v->SetString(reinterpret_cast<const char*>(text));
        break;
      }
      case NET_ARG_INT: {
        int32_t i = r.ReadI32();
        if (r.Failed()) return false;
        v->SetInt(i);
        break;
      }
      case NET_ARG_FLOAT: {
        float f = r.ReadFloat();
        if (r.Failed()) return false;
        v->SetFloat(f);
        break;
      }
      case NET_ARG_BUFFER: {
        uint16_t n = r.ReadU16();
        if (r.Failed()) return false;
        // A buffer of length 0 is accepted.
        const uint8_t* data = r.Take(n);
        if (!data) return false;
        v->SetBuffer(data, n);
        break;
      }
      case NET_ARG_OBJECT: {
        uint32_t handle = r.ReadU32();
        if (r.Failed()) return false;
        // Whatever arrives is at most a handle, never a pointer.
        v->SetObjectHandle(handle);
        break;
      }
    }
    ++count;
    // Keep the count current so that later log lines can name the handler.
    list.SetCount(count);
  }
  // An uninitialized argument 0 leaves no handler name, so the short form is logged.
  if (uninitialized > 0 && firstUninitialized == 0)
    Log("receiving uninitialized arg 0\n");
  else if (uninitialized == 1)
    Log("receiving uninitialized arg %d in %s\n", firstUninitialized, peertext::Shown(HandlerName(list)).c_str());
  else if (uninitialized > 1)
    Log("receiving uninitialized arg %d in %s (%d of them)\n", firstUninitialized,
        peertext::Shown(HandlerName(list)).c_str(), uninitialized);
  return true;
}

}  // namespace

bool Read(ScriptArgList& list, const uint8_t* bytes, size_t length) {
  // Cleared first so that arguments of an earlier message never count; cleared again on failure to
  // drop a partly decoded list.
  list.SetCount(0);
  if (Decode(list, bytes, length)) return true;
  list.SetCount(0);
  return false;
}

}  // namespace NetMessage
