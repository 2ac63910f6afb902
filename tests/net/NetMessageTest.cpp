/*
 * Checks the codec that turns a script argument list into bytes and back. Encode runs
 * NetMessage::Write into a fixed buffer and trims the result to the returned length, so an empty
 * vector means the writer refused the list. The layout is a little-endian u16 total length, then
 * one tag byte per argument followed by its payload. The tests cover that layout, the size and
 * argument-count limits, the log lines for uninitialised and unsupported values, and that
 * NetMessage::Read rejects malformed input and leaves an empty list.
 */
#include "net/NetMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "core/HandleRegistry.h"

using nettest::Bytes;
using nettest::Describe;

namespace {

// Write returns the encoded length, or 0 when it refuses the list, so the resize leaves either
// exactly the message bytes or an empty vector.
std::vector<uint8_t> Encode(const ScriptArgList& list, uint32_t capacity = 2048) {
  std::vector<uint8_t> buf(capacity);
  uint16_t n = NetMessage::Write(list, buf.data(), capacity);
  buf.resize(n);
  return buf;
}

TEST(NetMessage, FiveLetterTextIsElevenBytes) {
  ScriptArgList list;
  list.At(0)->SetString("Hello");
  list.SetCount(1);
  // Traced: total length 11 as u16, tag 1 for text, text length 6 as u16 counting the NUL, five
  // letters, then the NUL: 2 + 1 + 2 + 6 = 11.
  std::vector<uint8_t> expect = {11, 0, 1, 6, 0, 'H', 'e', 'l', 'l', 'o', 0};
  EXPECT_EQ(Encode(list), expect);
}

TEST(NetMessage, EveryTagRoundTrips) {
  int owner = 0;
  // Registered so the object tag carries a live handle, and released at the end so the registry is
  // left as it was found.
  uint32_t handle = Handles().Register(&owner, HandleKind::GuiComponent);
  int vmThing = 0;
  const uint8_t blob[] = {0, 1, 0xFE, 0xFF};

  ScriptArgList list;
  list.At(0)->SetString("Handler");
  list.At(1)->SetInt(-123456);
  list.At(2)->SetFloat(2.5f);
  list.At(3)->SetBuffer(blob, sizeof blob);
  list.At(4)->SetObjectHandle(handle);
  list.At(5)->SetVmObject(&vmThing);  // an address goes out as 0
  list.At(6)->Clear();                // uninitialised: int 0 on the far side
  list.At(7)->SetString(nullptr);     // the empty text
  list.At(8)->SetBuffer(nullptr, 0);  // the empty buffer
  list.SetCount(9);

  LogCapture log;
  std::vector<uint8_t> wire = Encode(list);
  ASSERT_FALSE(wire.empty());
  // The writer names the uninitialised slot by its index and the message by argument 0's text.
  EXPECT_NE(log.text.find("sending uninitialized arg 6 in Handler\n"), std::string::npos) << log.text;

  ScriptArgList back;
  ASSERT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
  // Each kind reads back as itself except the ones noted in the list: the VM object arrives as
  // object 0 and the cleared slot as int 0, while null text and a null buffer arrive empty.
  EXPECT_EQ(Describe(back), "s:Handler i:-123456 f:2.5 b:0001feff o:" + std::to_string(handle) +
                                " o:0 i:0 s: b:");
  EXPECT_FALSE(back.At(5)->IsVmObject());
  EXPECT_NE(log.text.find("receiving uninitialized arg 6 in Handler\n"), std::string::npos);
  Handles().Release(handle);
}

// A message whose arguments all came uninitialized makes one line, however
// many they are, its name shown cut and escaped.
TEST(NetMessage, UninitializedArgumentsMakeOneLineAMessage) {
  ScriptArgList list;
  list.At(0)->SetString("Bad\nName");
  for (int i = 1; i <= 16; ++i) list.At(i)->Clear();
  list.SetCount(17);
  std::vector<uint8_t> wire;
  {
    LogCapture quiet;
    // The inner capture swallows the sending-side line, so the capture below holds only what Read
    // logs.
    wire = Encode(list);
  }
  ASSERT_FALSE(wire.empty());
  LogCapture log;
  ScriptArgList back;
  ASSERT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
  // Sixteen uninitialised slots give one line naming the first index and the count, with the
  // newline in the name written as backslash-n.
  EXPECT_EQ(log.text, "receiving uninitialized arg 1 in Bad\\nName (16 of them)\n");
}

TEST(NetMessage, EmptyListIsTwoBytes) {
  ScriptArgList list;
  std::vector<uint8_t> wire = Encode(list);
  // With no arguments only the length field remains, and its value 2 counts itself.
  EXPECT_EQ(wire, (std::vector<uint8_t>{2, 0}));
  ScriptArgList back;
  // An old argument is planted so that a count of 0 proves Read resets the list.
  back.At(0)->SetInt(9);
  back.SetCount(1);
  EXPECT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
  EXPECT_EQ(back.Count(), 0);
}

TEST(NetMessage, SizeLimitOfTheMessageBuffer) {
  // Name "X" costs 2 + 1 + 2 + 2 = 7 bytes; a buffer argument 3 + n.
  for (uint32_t total : {2047u, 2048u}) {
    ScriptArgList list;
    list.At(0)->SetString("X");
    // For 2047 the payload is 2037 bytes: 7 for the length field and name, plus 3 for the buffer
    // tag and its length.
    std::vector<uint8_t> payload(total - 7 - 3, 0xAB);
    list.At(1)->SetBuffer(payload.data(), payload.size());
    list.SetCount(2);
    LogCapture log;
    std::vector<uint8_t> wire = Encode(list);
    // With capacity 2048, a 2047-byte message is written but a 2048-byte one is refused, so a
    // message must stay strictly below the buffer size.
    if (total == 2047) {
      ASSERT_EQ(wire.size(), 2047u);
      ScriptArgList back;
      EXPECT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
      EXPECT_EQ(back.At(1)->BufferLength(), payload.size());
    } else {
      EXPECT_TRUE(wire.empty()) << "a message needing the whole buffer is refused";
      EXPECT_NE(log.text.find("not sent"), std::string::npos);
    }
  }
}

TEST(NetMessage, SizeLimitsWithTextsAndNumbers) {
  // Texts, ints, floats and objects only: the writer's one-pass form. Name
  // "X" (7 bytes with the length field), an int (5), a float (5), then a
  // text of n characters (3 + n + 1) filling the message to total bytes.
  struct Case {
    uint32_t capacity, total;
    bool sent;
  } const cases[] = {
      {2048, 2047, true},  {2048, 2048, false}, {2048, 2049, false}, {64, 63, true},
      {64, 64, false},     {0x8000, 0x4000, true}, {0x8000, 0x4001, false},
  };
  // For capacities 64 and 2048 the edge is one byte below the capacity, but with 0x8000 bytes of
  // room a 0x4000-byte message goes and a 0x4001-byte one does not, so a lower ceiling applies
  // there.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + "/" + std::to_string(c.total));
    ScriptArgList list;
    list.At(0)->SetString("X");
    list.At(1)->SetInt(-5);
    list.At(2)->SetFloat(2.5f);
    // n = total - 21, since 7 + 5 + 5 + (4 + n) = total; for 2047 the text has 2026 characters.
    std::string text(c.total - 7 - 5 - 5 - 4, 't');
    list.At(3)->SetString(text.c_str());
    list.SetCount(4);
    LogCapture log;
    std::vector<uint8_t> wire = Encode(list, c.capacity);
    if (!c.sent) {
      EXPECT_TRUE(wire.empty());
      EXPECT_NE(log.text.find("not sent"), std::string::npos);
      continue;
    }
    ASSERT_EQ(wire.size(), c.total);
    ScriptArgList back;
    ASSERT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
    // Describe renders the kind and value of every argument, so equal renderings mean a full round
    // trip.
    EXPECT_EQ(Describe(back), Describe(list));
  }
}

TEST(NetMessage, SeventeenArgumentsFitEighteenAreRefused) {
  ScriptArgList list;
  list.At(0)->SetString("Many");
  for (int i = 1; i < 17; ++i) list.At(i)->SetInt(i);
  list.SetCount(17);
  std::vector<uint8_t> wire = Encode(list);
  ScriptArgList back;
  ASSERT_TRUE(NetMessage::Read(back, wire.data(), wire.size()));
  EXPECT_EQ(back.Count(), 17);
  EXPECT_EQ(back.At(16)->Int(), 16);

  // The writer cannot produce an 18th argument; a peer can.
  Bytes b;
  // Append copies the valid message including its old length field. An int (tag 2, value 18) is
  // then added, and SealMessage rewrites the length, so only the argument count is out of bounds.
  b.Append(wire).U8(2).U32(18).SealMessage();
  LogCapture log;
  EXPECT_FALSE(NetMessage::Read(back, b.b.data(), b.b.size()));
  // A refused read still empties the list, which held 17 arguments just before.
  EXPECT_EQ(back.Count(), 0);
  EXPECT_NE(log.text.find("more than 17 arguments"), std::string::npos) << log.text;
}

TEST(NetMessage, WriterRefusesTypesOutsideTheFormat) {
  ScriptArgList list;
  list.At(0)->SetString("Ref");
  list.At(1)->SetReference(3, REF_GLOBAL);
  list.SetCount(2);
  LogCapture log;
  // One unsupported argument refuses the whole message, not only its slot.
  EXPECT_TRUE(Encode(list).empty());
  EXPECT_NE(log.text.find("unrecognized argument 1 in Ref \n"), std::string::npos);
}

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  size_t length;  // 0: the size of bytes
};

TEST(NetMessage, MalformedMessagesAreRefused) {
  std::vector<BadCase> cases;
  // Cases are sealed by default, so each one fails on its own defect rather than on a stale length
  // field. Passing false keeps the bytes as written, for cases about that field or too short to
  // hold it.
  auto add = [&](const char* what, Bytes b, bool seal = true, size_t length = 0) {
    if (seal) b.SealMessage();
    cases.push_back(BadCase{what, b.b, length});
  };
  add("text without NUL", Bytes().U16(0).U8(1).U16(3).Raw("abc", 3));
  add("text of length 0", Bytes().U16(0).U8(1).U16(0));
  add("text longer than the message", Bytes().U16(0).U8(1).U16(50).Raw("ab", 3));
  // A length field, a tag, a text length and "ab" with its NUL make 8 bytes, against the stated 9.
  add("length field differs", Bytes().U16(9).Str("ab"), false);
  add("tag 5", Bytes().U16(0).Str("ab").U8(5).U32(1));
  add("tag 7", Bytes().U16(0).Str("ab").U8(7).U32(1));
  add("int cut 2 bytes before the end", Bytes().U16(0).Str("ab").U8(2).U16(7));
  add("float cut", Bytes().U16(0).Str("ab").U8(3).U8(1));
  add("object cut", Bytes().U16(0).Str("ab").U8(6));
  add("uninitialised cut", Bytes().U16(0).Str("ab").U8(0).U16(0));
  add("buffer longer than the message", Bytes().U16(0).Str("ab").U8(4).U16(9).U32(1));
  add("buffer length cut", Bytes().U16(0).Str("ab").U8(4).U8(1));
  add("lone byte", Bytes().U8(1), false);
  add("nothing", Bytes(), false);
  // A length read as a signed 16-bit number: 0xFFFF never equals a size.
  add("length 0xFFFF", Bytes().U16(0xFFFF).U8(0), false, 0xFFFF);

  for (const BadCase& c : cases) {
    ScriptArgList back;
    LogCapture log;
    // Only the 0xFFFF case sets a length; min keeps it to the three bytes actually built, so Read
    // is never given more than the vector holds.
    size_t length = c.length ? std::min(c.length, c.bytes.size()) : c.bytes.size();
    EXPECT_FALSE(NetMessage::Read(back, c.bytes.data(), length)) << c.what;
    EXPECT_EQ(back.Count(), 0) << c.what;
    // Every refusal must leave at least one log line.
    EXPECT_GT(log.lines, 0) << c.what << ": refused without a log line";
  }
}

TEST(NetMessage, TextWithEmbeddedNulKeepsItsFirstPart) {
  Bytes b;
  // The literal "ab\0cd" takes 6 bytes with its terminating NUL, so the stated length 6 ends on a
  // NUL and the reader keeps the C string up to the first NUL.
  b.U16(0).U8(1).U16(6).Raw("ab\0cd", 6).SealMessage();
  ScriptArgList back;
  ASSERT_TRUE(NetMessage::Read(back, b.b.data(), b.b.size()));
  EXPECT_STREQ(back.At(0)->Text(), "ab");
}

TEST(NetMessage, ReadReplacesEarlierContent) {
  ScriptArgList list;
  list.At(0)->SetString("A long first handler name");
  list.At(1)->SetString("more");
  list.SetCount(2);
  std::vector<uint8_t> first = Encode(list);
  // The second list is shorter than the first, so a leftover "more" from the first read would show
  // up in Describe.
  nettest::SetList(list, "B", {7});
  std::vector<uint8_t> second = Encode(list);
  ScriptArgList back;
  ASSERT_TRUE(NetMessage::Read(back, first.data(), first.size()));
  ASSERT_TRUE(NetMessage::Read(back, second.data(), second.size()));
  EXPECT_EQ(Describe(back), "s:B i:7");
}

}  // namespace
