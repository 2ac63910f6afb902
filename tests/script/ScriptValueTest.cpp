#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "platform/CrtRandom.h"
#include "script/RandomSeeder.h"
#include "script/ScriptArgList.h"
#include "script/ScriptValue.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

using ValueTest = ValuePoolFixture;

// What a copy should leave behind.
struct Expect {
  uint8_t type;
  std::string text;  // for types 1 and 9
  uint32_t word;     // for the plain types
};

enum class Source { None, String, NullString, Int, Float, Buffer, Ref, VmObject, Handle, TypeName, T7, T8, T10, T11, T200 };

// Builds a source value of a kind. Types the setters never produce come from
// SetUntrusted, which gives them exactly the tags asked for.
void Make(Source s, ScriptValue& v, int& dummyArray) {
  switch (s) {
    case Source::None: v.Clear(); break;
    case Source::String: v.SetString("hello"); break;
    case Source::NullString: v.SetString(nullptr); break;
    case Source::Int: v.SetInt(-42); break;
    case Source::Float: v.SetFloat(2.5f); break;
    case Source::Buffer: v.SetBuffer("\x01\x00\x02", 3); break;
    case Source::Ref: v.SetReference(12, REF_FRAME); break;
    case Source::VmObject: v.SetVmObject(&dummyArray); break;
    case Source::Handle: v.SetObjectHandle(0x00100007u); break;
    case Source::TypeName: v.SetTypeName("Horse"); break;
    case Source::T7: v.SetUntrusted(7, 0, 0, 77); break;
    case Source::T8: v.SetUntrusted(8, 0, 0, 88); break;
    case Source::T10: v.SetUntrusted(10, 4, 9, 1010); break;
    case Source::T11: v.SetUntrusted(11, 0, 0, 1111); break;
    case Source::T200: v.SetUntrusted(200, 0, 0, 2000); break;
  }
}

}  // namespace

// The one copy rule, source by source, onto a destination that holds an
// owned text (so that "frees once" and "keeps its content" both show).
TEST_F(ValueTest, CopyRuleTable) {
  struct Case {
    Source source;
    bool copies;       // false: the destination keeps its previous text
    uint8_t type;      // expected type after the copy
    const char* text;  // expected text for strings
    bool ownsAfter;    // the destination holds storage afterwards
  };
  const Case cases[] = {
      {Source::None, true, SVT_NONE, nullptr, false},
      {Source::String, true, SVT_STRING, "hello", true},
      {Source::NullString, true, SVT_STRING, "", true},
      {Source::Int, true, SVT_INT, nullptr, false},
      {Source::Float, true, SVT_FLOAT, nullptr, false},
      {Source::Buffer, true, SVT_BUFFER, nullptr, true},
      {Source::Ref, true, SVT_REFERENCE, nullptr, false},
      {Source::VmObject, true, SVT_OBJECT, nullptr, false},
      {Source::Handle, true, SVT_OBJECT, nullptr, false},
      {Source::TypeName, false, SVT_STRING, "previous", true},
      {Source::T7, false, SVT_STRING, "previous", true},
      {Source::T8, false, SVT_STRING, "previous", true},
      {Source::T10, true, 10, nullptr, false},
      {Source::T11, false, SVT_STRING, "previous", true},
      {Source::T200, false, SVT_STRING, "previous", true},
  };
  int dummyArray = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    int before = LiveAllocations();
    {
      ScriptValue src;
      Make(c.source, src, dummyArray);
      ScriptValue dst;
      dst.SetString("previous");
      int withBoth = LiveAllocations();
      dst.Assign(src);
      EXPECT_EQ(dst.Type(), c.type);
      if (c.text) {
        EXPECT_STREQ(dst.Text(), c.text);
      }
      EXPECT_EQ(dst.OwnsStorage(), c.ownsAfter);
      if (c.copies && ScriptValue::IsPlainCopyType(src.Type())) {
        // All tags and the payload travel.
        EXPECT_EQ(dst.Bits(), src.Bits());
        EXPECT_EQ(dst.Mode(), src.Mode());
        EXPECT_EQ(dst.Count(), src.Count());
        // The old text was freed exactly once.
        EXPECT_EQ(LiveAllocations(), withBoth - 1);
      }
      if (c.source == Source::Buffer) {
        ASSERT_EQ(dst.BufferLength(), 3u);
        EXPECT_EQ(std::memcmp(dst.BufferData(), "\x01\x00\x02", 3), 0);
        // An independent copy, not shared storage.
        EXPECT_NE(dst.BufferData(), src.BufferData());
      }
      if (c.source == Source::String) {
        EXPECT_NE(dst.Text(), src.Text());
      }
    }
    EXPECT_EQ(LiveAllocations(), before);
  }
}

// The interpreter's moves: TakeFrom leaves what Assign and then Clear of
// the source leave (a text's storage passes instead of being copied), and
// InitFrom onto a free value what Assign does; nothing leaks or is freed
// twice.
TEST_F(ValueTest, TakeFromAndInitFromLeaveWhatTheCopyRuleLeaves) {
  const Source sources[] = {Source::None,     Source::String, Source::NullString, Source::Int,
                            Source::Float,    Source::Buffer, Source::Ref,        Source::VmObject,
                            Source::Handle,   Source::TypeName, Source::T7,       Source::T10,
                            Source::T200};
  int dummyArray = 0;
  for (Source source : sources) {
    SCOPED_TRACE(static_cast<int>(source));
    int before = LiveAllocations();
    {
      ScriptValue copied, copiedFrom, taken, takenFrom;
      copied.SetString("previous");
      taken.SetString("previous");
      Make(source, copiedFrom, dummyArray);
      Make(source, takenFrom, dummyArray);
      copied.Assign(copiedFrom);
      copiedFrom.Clear();
      const void* storage = reinterpret_cast<const void*>(static_cast<uintptr_t>(takenFrom.Bits()));
      taken.TakeFrom(takenFrom);
      EXPECT_EQ(taken.Type(), copied.Type());
      EXPECT_STREQ(taken.Text(), copied.Text());
      EXPECT_EQ(taken.BufferLength(), copied.BufferLength());
      EXPECT_EQ(taken.Mode(), copied.Mode());
      if (!ScriptValue::IsOwningType(taken.Type())) {
        EXPECT_EQ(taken.Bits(), copied.Bits());
        EXPECT_EQ(taken.Count(), copied.Count());
      }
      if (source == Source::String) {
        EXPECT_EQ(taken.Text(), storage);
      }
      EXPECT_EQ(takenFrom.Type(), SVT_NONE);
      EXPECT_FALSE(takenFrom.OwnsStorage());

      ScriptValue assigned, initialised, from;
      Make(source, from, dummyArray);
      assigned.Assign(from);
      initialised.InitFrom(from);
      EXPECT_EQ(initialised.Type(), assigned.Type());
      EXPECT_STREQ(initialised.Text(), assigned.Text());
      EXPECT_EQ(initialised.Mode(), assigned.Mode());
      EXPECT_EQ(initialised.OwnsStorage(), assigned.OwnsStorage());
      if (!ScriptValue::IsOwningType(initialised.Type())) {
        EXPECT_EQ(initialised.Bits(), assigned.Bits());
      }
    }
    EXPECT_EQ(LiveAllocations(), before);
  }
}

// The tag word the decoded code keeps beside a constant's payload, and the
// one-word forms of the interpreter (InitWordOf, InitVmElement), rebuild
// the value whole: type, mode, count and payload.
TEST_F(ValueTest, TagWordsRebuildTheValueWhole) {
  ScriptValue values[4];
  values[0].SetInt(-7);
  values[1].SetFloat(2.5f);
  values[2].SetUntrusted(SVT_INT, 0x12, 0x3456, 99);
  values[3].SetReference(5, REF_FRAME);
  for (const ScriptValue& v : values) {
    ScriptValue rebuilt, worded;
    rebuilt.InitTagged(v.Word(), v.TagWord());
    worded.InitWordOf(v, v.Word());
    for (const ScriptValue* r : {&rebuilt, &worded}) {
      EXPECT_EQ(r->Type(), v.Type());
      EXPECT_EQ(r->Mode(), v.Mode());
      EXPECT_EQ(r->Count(), v.Count());
      EXPECT_EQ(r->Bits(), v.Bits());
    }
  }
  ScriptValue element, set;
  ScriptValue array[3];
  element.InitVmElement(array, 2);
  set.SetVmElement(array, 2);
  EXPECT_EQ(element.Bits(), set.Bits());
  EXPECT_EQ(element.Count(), 2);
  EXPECT_EQ(element.Count(), set.Count());
  EXPECT_EQ(element.Mode(), set.Mode());
  EXPECT_TRUE(element.IsVmObject());
}

TEST_F(ValueTest, CopyOntoFreshValueFromTypeNameStaysEmpty) {
  ScriptValue src;
  src.SetTypeName("Horse");
  ScriptValue dst;
  dst.Assign(src);
  EXPECT_EQ(dst.Type(), SVT_NONE);
  EXPECT_EQ(dst.Mode(), SCRIPT_MODE_FRESH);
  // The C++ copy follows the same rule: a type name is never duplicated.
  ScriptValue copy(src);
  EXPECT_EQ(copy.Type(), SVT_NONE);
}

TEST_F(ValueTest, SelfAssignmentKeepsContent) {
  ScriptValue v;
  v.SetString("same");
  v.Assign(v);
  EXPECT_STREQ(v.Text(), "same");
  v.SetBuffer("ab", 2);
  v.Assign(v);
  EXPECT_EQ(v.BufferLength(), 2u);
  EXPECT_EQ(std::memcmp(v.BufferData(), "ab", 2), 0);
}

TEST_F(ValueTest, StringStorageIsReusedAndFreed) {
  ScriptValue v;
  v.SetString(nullptr);  // no storage: a null payload read as the empty text
  EXPECT_EQ(v.Type(), SVT_STRING);
  EXPECT_FALSE(v.OwnsStorage());
  EXPECT_STREQ(v.Text(), "");
  EXPECT_EQ(LiveAllocations(), 0);

  v.SetString("a longer text");
  const char* storage = v.Text();
  EXPECT_EQ(v.Count(), 14);
  v.SetString("short");  // shorter: same storage, count kept
  EXPECT_EQ(v.Text(), storage);
  EXPECT_EQ(v.Count(), 14);
  v.SetString(nullptr);  // the empty text in that storage
  EXPECT_EQ(v.Text(), storage);
  EXPECT_STREQ(v.Text(), "");
  EXPECT_EQ(LiveAllocations(), 1);

  v.SetInt(5);  // frees the text
  EXPECT_EQ(LiveAllocations(), 0);
  EXPECT_EQ(v.Int(), 5);
  v.SetString("x");  // allocates afresh
  EXPECT_EQ(LiveAllocations(), 1);
  EXPECT_EQ(v.Count(), 2);
  v.Clear();
  EXPECT_EQ(LiveAllocations(), 0);
  EXPECT_EQ(v.Type(), SVT_NONE);
  EXPECT_EQ(v.Mode(), SCRIPT_MODE_FRESH);
}

// A text of one character (what strncpy reads from a text a character at a
// time) takes no storage: every value of it reads the one text the process
// holds, which nothing writes into and nothing frees. A copy owns its own.
TEST_F(ValueTest, OneCharacterTextsTakeNoStorageAndAreNeverWrittenInPlace) {
  ScriptValue a, b;
  a.SetCharText('x');
  b.SetString("a text of its own");
  b.SetCharText('x');  // frees b's storage
  EXPECT_EQ(LiveAllocations(), 0);
  EXPECT_EQ(a.Type(), SVT_STRING);
  EXPECT_STREQ(a.Text(), "x");
  EXPECT_EQ(a.Text(), b.Text());
  b.SetCharText('\xE9');
  EXPECT_STREQ(b.Text(), "\xE9");

  ScriptValue copy(a);
  EXPECT_EQ(LiveAllocations(), 1);
  EXPECT_STREQ(copy.Text(), "x");
  EXPECT_NE(copy.Text(), a.Text());

  // Whatever a value of it becomes next, its text stays as it was.
  ScriptValue probe;
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    ScriptValue v;
    v.SetCharText('x');
    if (step == 0) v.SetString("yz");
    if (step == 1) v.SetString(nullptr);
    if (step == 2) v.SetBuffer("12", 2);
    if (step == 3) v.SetBuffer(nullptr, 0);
    v.Clear();
    probe.SetCharText('x');
    EXPECT_STREQ(probe.Text(), "x");
  }
  a.Clear();
  b.Clear();
  probe.Clear();
  copy.Clear();
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(ValueTest, TextFromOwnStorageSurvivesGrowthAndOverlap) {
  ScriptValue v;
  v.SetString("abcdef");
  v.SetString(v.Text() + 2);  // overlapping, shorter
  EXPECT_STREQ(v.Text(), "cdef");
  v.SetBuffer("0123456789", 10);
  v.SetBuffer(v.BufferData() + 4, 4);  // shrinks the count to 4
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.BufferData()), 4), "4567");
  // The storage still holds 10 bytes but the count says 4: growing to 6 from
  // inside the old storage must copy before the old storage goes.
  v.SetBuffer(v.BufferData(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.BufferData()), 4), "4567");
}

TEST_F(ValueTest, BufferLimitIsSixteenBits) {
  LogCapture log;
  std::vector<uint8_t> big(SCRIPT_BUFFER_MAX + 1, 0x5A);
  ScriptValue v;
  v.SetInt(9);
  EXPECT_FALSE(v.SetBuffer(big.data(), big.size()));
  EXPECT_EQ(v.Type(), SVT_INT);  // refused, not cut
  EXPECT_EQ(v.Int(), 9);
  EXPECT_NE(log.text.find("65536 bytes refused"), std::string::npos) << log.text;

  EXPECT_TRUE(v.SetBuffer(big.data(), SCRIPT_BUFFER_MAX));
  EXPECT_EQ(v.BufferLength(), SCRIPT_BUFFER_MAX);
  EXPECT_EQ(v.BufferData()[SCRIPT_BUFFER_MAX - 1], 0x5A);

  // Texts have no such limit: the count wraps and stays a lower bound.
  std::string longText(70000, 'q');
  v.SetString(longText.c_str());
  EXPECT_EQ(v.Count(), static_cast<uint16_t>(70001));
  EXPECT_EQ(std::strlen(v.Text()), 70000u);
  v.SetString("tiny");
  EXPECT_STREQ(v.Text(), "tiny");
}

TEST_F(ValueTest, EmptyBufferIsABuffer) {
  ScriptValue v;
  v.SetInt(3);
  EXPECT_TRUE(v.SetBuffer(nullptr, 0));
  EXPECT_EQ(v.Type(), SVT_BUFFER);
  EXPECT_EQ(v.BufferLength(), 0u);
  EXPECT_TRUE(v.SetBuffer(nullptr, 4));  // null bytes: zeros
  EXPECT_EQ(v.BufferLength(), 4u);
  EXPECT_EQ(v.BufferData()[3], 0);
}

TEST_F(ValueTest, NumbersAndSetNumber) {
  struct Case {
    uint8_t type;
    float f;
    uint8_t expectType;
    int32_t expectInt;
  };
  const Case cases[] = {
      {SVT_INT, -2.7f, SVT_INT, -2},
      {SVT_INT, 2.7f, SVT_INT, 2},
      {SVT_INT, 3e9f, SVT_INT, INT32_MAX},  // out of range: saturated
      {SVT_INT, -3e9f, SVT_INT, INT32_MIN},
      {SVT_INT, NAN, SVT_INT, 0},
      {SVT_REFERENCE, 1.0f, SVT_STRING, 0},  // no effect
  };
  for (const Case& c : cases) {
    ScriptValue v;
    v.SetString("keep");
    v.SetNumber(c.type, c.f);
    EXPECT_EQ(v.Type(), c.expectType);
    if (c.expectType == SVT_INT) {
      EXPECT_EQ(v.Int(), c.expectInt);
    }
  }
  ScriptValue f;
  f.SetNumber(SVT_FLOAT, -0.0f);
  EXPECT_EQ(f.Type(), SVT_FLOAT);
  EXPECT_FALSE(f.PayloadIsZero());  // -0.0 has a bit set
  f.SetInt(-1);
  EXPECT_EQ(f.Bits(), 0xFFFFFFFFull);  // the upper half of the payload stays zero
  EXPECT_EQ(f.Mode(), SCRIPT_MODE_FRESH);  // numbers leave mode and count alone
}

TEST_F(ValueTest, ObjectValuesAreDereferencedOnlyWhenMarked) {
  int array[4] = {};
  ScriptValue v;
  v.SetVmObject(array);
  EXPECT_TRUE(v.IsVmObject());
  EXPECT_EQ(v.VmObject(), array);
  EXPECT_EQ(v.Handle(), 0u);

  ScriptValue copy;
  copy.Assign(v);  // the mark travels with the pointer
  EXPECT_EQ(copy.VmObject(), array);

  v.SetWord(1234);  // arithmetic on it leaves a number, not a pointer
  EXPECT_EQ(v.Type(), SVT_OBJECT);
  EXPECT_EQ(v.VmObject(), nullptr);
  EXPECT_EQ(v.Handle(), 1234u);

  v.SetObjectHandle(0x55);
  v.SetMode(SCRIPT_MODE_VM_OBJECT);  // cannot forge the mark
  EXPECT_FALSE(v.IsVmObject());

  // A value from outside is at most a handle, and never owns storage.
  v.SetUntrusted(SVT_OBJECT, SCRIPT_MODE_VM_OBJECT, 0, 0x1000);
  EXPECT_FALSE(v.IsVmObject());
  EXPECT_EQ(v.Handle(), 0x1000u);
  v.SetUntrusted(SVT_STRING, 0, 40, 0xDEADBEEF);
  EXPECT_EQ(v.Type(), SVT_STRING);
  EXPECT_FALSE(v.OwnsStorage());
  EXPECT_STREQ(v.Text(), "");
  EXPECT_EQ(v.Count(), 0);
  v.SetUntrusted(SVT_BUFFER, 0, 40, 0xDEADBEEF);
  EXPECT_EQ(v.BufferLength(), 0u);
  EXPECT_EQ(v.ExportWord(), 0u);
}

TEST_F(ValueTest, SetWordOnOwnedStorageFreesIt) {
  ScriptValue v;
  v.SetString("text");
  v.SetWord(7);
  EXPECT_EQ(v.Type(), SVT_INT);
  EXPECT_EQ(v.Int(), 7);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(ValueTest, ArgListStartsZeroedAndClearsOnDestruction) {
  {
    ScriptArgList list;
    EXPECT_EQ(list.Count(), 0);
    for (int i = 0; i < ScriptArgList::kCapacity; ++i) {
      EXPECT_EQ(list.At(i)->Mode(), 0) << i;  // 0, not 0xFF
      EXPECT_EQ(list.At(i)->Type(), SVT_NONE);
    }
    list.At(0)->SetString("Timer");
    list.At(1)->SetInt(3);
    list.At(16)->SetBuffer("xy", 2);
    list.SetCount(2);
    EXPECT_EQ(LiveAllocations(), 2);

    ScriptArgList copy(list);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_STREQ(copy.At(0)->Text(), "Timer");
    EXPECT_NE(copy.At(0)->Text(), list.At(0)->Text());
    EXPECT_EQ(LiveAllocations(), 4);
  }
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(ValueTest, ArgListRefusesBadIndexAndCount) {
  LogCapture log;
  ScriptArgList list;
  EXPECT_EQ(list.At(17), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  list.SetCount(40);
  EXPECT_EQ(list.Count(), 17);
  EXPECT_EQ(log.lines, 3);
}

TEST(RandomSeederTest, SeedsTheProcessGenerator) {
  RandomSeeder fixed(12345);
  EXPECT_EQ(fixed.Seed(), 12345u);
  // The classic generator from state 12345.
  uint32_t s = 12345;
  for (int i = 0; i < 3; ++i) {
    s = s * 214013u + 2531011u;
    EXPECT_EQ(platform::CrtRand(), static_cast<int>((s >> 16) & 0x7FFF));
  }
  RandomSeeder clock(0);  // seeded from the time
  EXPECT_NE(clock.Seed(), 0u);
  EXPECT_EQ(platform::ProcessRandom().State(), clock.Seed());
}
