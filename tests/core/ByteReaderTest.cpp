/*
 * Tests ByteReader, which reads little-endian values from a byte buffer and moves its offset
 * forward with each read. The first read past the end, or past a limit set with SetLimit, logs one
 * line naming the source and offset. After that the reader stays failed, so later reads return
 * zero or false. LogCapture collects the logged text so the tests can compare it exactly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LogCapture.h"
#include "core/ByteReader.h"

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
  // The 17 bytes are read as 4+4+2+1+4+2, so Remaining ends at 0. FE FF FF FF read as signed is -2
  // in two's complement.
  const uint8_t data[] = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12,
                          0xAB, 0x00, 0x00, 0x80, 0x3F, 'x', 'y'};
  ByteReader r(data, sizeof data, "t");
  EXPECT_EQ(r.ReadU32(), 0x12345678u);
  EXPECT_EQ(r.ReadI32(), -2);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadU8(), 0xAB);
  EXPECT_EQ(r.ReadFloat(), 1.0f);
  char two[2];
  EXPECT_TRUE(r.ReadBytes(two, 2));
  EXPECT_EQ(std::memcmp(two, "xy", 2), 0);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Failed());
}

TEST(ByteReader, ShortReadFailsOnceAndStaysFailed) {
  LogCapture log;
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  ByteReader r(data, sizeof data, "save.bdb");
  EXPECT_EQ(r.ReadU32(), 0x04030201u);
  // After 4 of the 6 bytes, only 2 remain, so this 4-byte read fails and the log names offset 4.
  EXPECT_EQ(r.ReadU32(), 0u);  // only 2 left
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(log.text, "(save.bdb) offset 4: needs 4 bytes, 2 left\n");
  // Sticky: even a read that would fit returns nothing, and nothing more is logged.
  EXPECT_EQ(r.ReadU8(), 0);
  EXPECT_EQ(r.ReadU16(), 0);
  EXPECT_FALSE(r.Skip(0));
  uint8_t buf[2] = {9, 9};
  EXPECT_FALSE(r.ReadBytes(buf, 2));
  EXPECT_EQ(buf[0], 0);  // zero-filled, never stale
  EXPECT_EQ(r.Take(1), nullptr);
  EXPECT_FALSE(r.Seek(0));
  EXPECT_EQ(log.lines, 1);
}

TEST(ByteReader, LimitNarrowsReads) {
  const uint8_t data[12] = {};
  ByteReader r(data, sizeof data, "t");
  r.SetLimit(6);
  EXPECT_EQ(r.Remaining(), 6u);
  r.ReadU32();
  uint32_t w;
  // At offset 4 with a limit of 6, only 2 bytes are left, so the 4-byte peek is refused.
  EXPECT_FALSE(r.PeekU32(&w));  // peeking never fails the reader
  EXPECT_FALSE(r.Failed());
  r.SetLimit(100);  // clamped to the size
  EXPECT_EQ(r.Limit(), 12u);
  // With the limit clamped to 12, offset 4 leaves 8 bytes, enough for the peek.
  EXPECT_TRUE(r.PeekU32(&w));
}

TEST(ByteReader, CheckCountRefusesCountsThatCannotFit) {
  LogCapture log;
  const uint8_t data[16] = {};
  struct Case { uint32_t count; size_t elem; uint32_t max; bool ok; };
  // A case passes only if count is at most max and count times elem fits in 16 bytes. SIZE_MAX
  // must be refused rather than wrap around, and zero-size elements take no bytes.
  const Case cases[] = {
      {4, 4, 100, true},          {5, 4, 100, false},  // 20 bytes > 16
      {3, 4, 2, false},           {0xFFFFFFFFu, 8, 0xFFFFFFFFu, false},
      {16, 1, 0xFFFFFFFFu, true}, {7, SIZE_MAX, 0xFFFFFFFFu, false},  // no overflow
      {1000, 0, 1000, true},
  };
  for (const Case& c : cases) {
    ByteReader r(data, sizeof data, "t");
    EXPECT_EQ(r.CheckCount(c.count, c.elem, c.max, "row"), c.ok) << c.count << " " << c.elem;
    EXPECT_EQ(r.Failed(), !c.ok);
  }
  EXPECT_NE(log.text.find("(t) offset 0: row count 5"), std::string::npos) << log.text;
}

TEST(ByteReader, FailNamesTheOffset) {
  LogCapture log;
  const uint8_t data[8] = {};
  ByteReader r(data, sizeof data, "x.bxe");
  r.Skip(6);
  r.Fail("unknown type %d", 9);
  EXPECT_EQ(log.text, "(x.bxe) offset 6: unknown type 9\n");
  // After Fail the reader reports nothing left, although Skip(6) left 2 bytes.
  EXPECT_EQ(r.Remaining(), 0u);
}
