/*
 * Tests a packer that writes numeric fields into 32-bit words, least significant bit first. Each
 * field index has its own layout: a sign bit, integer bits, fraction bits and a shift.
 * SetFieldLayout must come before packing or unpacking that index. ClearBuffer starts a packing
 * pass and Rewind starts a reading pass over the same bits, with GetBitPosition as the shared
 * cursor. Packing or reading past the buffer returns 0 and sets Failed, and a bad layout or index
 * also returns 0. The last test compares the packed bytes and unpacked values with lines printed
 * by an external Python reference script.
 */
#include "net/FlowDescriptor.h"
#include "tests/core/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "../core/LogCapture.h"

namespace {

// Returns the index-th 4-byte word of the packed buffer in host byte order; memcpy avoids an
// aligned or type-punned read of the byte buffer.
uint32_t Word(const FlowDescriptor& d, int index) {
  uint32_t w;
  std::memcpy(&w, d.GetBuffer() + index * 4, 4);
  return w;
}

TEST(FlowDescriptor, QuantisesAsDocumented) {
  FlowDescriptor d(nullptr, 4, 16);
  // Field 0 is 1+7+4 = 12 bits: a sign bit above a magnitude counted in sixteenths. Field 1 is 10
  // unsigned bits with shift 2, so it stores the value divided by 4.
  ASSERT_TRUE(d.SetFieldLayout(0, 1, 7, 4, 0));
  ASSERT_TRUE(d.SetFieldLayout(1, 0, 10, 0, 2));
  d.ClearBuffer();
  // -3.3 times 16 is -52.8, which keeps magnitude 52 (the fraction is dropped toward zero) with
  // the sign at bit 11. Reading it back gives -52/16 = -3.25.
  EXPECT_EQ(d.PackFloat(-3.3f, 0), 12);
  EXPECT_EQ(Word(d, 0), 52u | (1u << 11));
  // 1023 >> 2 = 255 lands in bits 12..21. Unpacking shifts it back to 1020, so the two low bits
  // are lost.
  EXPECT_EQ(d.PackInt(1023, 1), 10);
  EXPECT_EQ((Word(d, 0) >> 12) & 0x3FF, 255u);
  EXPECT_EQ(d.GetBitPosition(), 22);
  d.Rewind();
  EXPECT_FLOAT_EQ(d.UnpackFloat(0), -3.25f);
  EXPECT_EQ(d.UnpackInt(1), 1020);
  EXPECT_FALSE(d.Failed());
}

TEST(FlowDescriptor, FieldSplitOverTwoWords) {
  FlowDescriptor d(nullptr, 2, 8);
  d.SetFieldLayout(0, 0, 28, 0, 0);
  d.SetFieldLayout(1, 0, 12, 0, 0);
  d.ClearBuffer();
  d.PackInt(0x0ABCDEF, 0);
  d.PackInt(0xFED, 1);
  // Field 1 starts at bit 28. Its low 4 bits (0xD of 0xFED) finish word 0 and its high 8 bits
  // (0xFE) start word 1.
  EXPECT_EQ(Word(d, 0) >> 28, 0xDu);
  EXPECT_EQ(Word(d, 1), 0xFEu);
  d.Rewind();
  EXPECT_EQ(d.UnpackInt(0), 0x0ABCDEF);
  EXPECT_EQ(d.UnpackInt(1), 0xFED);
}

TEST(FlowDescriptor, DirtyBitCount) {
  FlowDescriptor d(nullptr, 10, 0);
  d.SetFieldLayout(0, 1, 7, 4, 0);  // 12 bits
  d.SetFieldLayout(9, 0, 9, 0, 0);  // 9 bits, in the second dirty byte
  d.SetFieldLayout(3, 0, 5, 0, 0);
  // A field counts toward GetDirtyBitCount only while it is marked dirty, and the count is the sum
  // of field widths: fields 0 and 9 give 12 + 9 = 21.
  EXPECT_EQ(d.GetDirtyBitCount(), 0);
  d.SetDirty(0, true);
  d.SetDirty(9, true);
  EXPECT_TRUE(d.IsDirty(9));
  EXPECT_FALSE(d.IsDirty(3));
  EXPECT_EQ(d.GetDirtyBitCount(), 21);
  d.SetDirty(0, false);
  EXPECT_EQ(d.GetDirtyBitCount(), 9);
  // Indexes outside 0..9 report not dirty.
  EXPECT_FALSE(d.IsDirty(-1));
  EXPECT_FALSE(d.IsDirty(10));
}

// A value too big for its field, or negative in an unsigned one, comes back
// wrong but leaves the fields around it whole.
TEST(FlowDescriptor, OutOfRangeValuesStayInTheirField) {
  struct Case {
    int sign, intBits, fracBits;
    bool isFloat;
    double value;
  };
  // Each case gives the middle field's layout and a value it cannot hold: too large, negative for
  // an unsigned field, infinity, NaN or INT32_MIN.
  const Case cases[] = {
      {0, 4, 0, false, 1000},        {0, 4, 0, false, -3},           {1, 3, 0, false, -100},
      {1, 3, 0, false, 100},         {1, 2, 3, true, -77.7},         {0, 2, 3, true, -1.5},
      {0, 1, 7, true, 1e30},         {1, 6, 6, true, -1e30},         {0, 8, 0, true, 1.0 / 0.0},
      {1, 8, 0, false, -2147483647 - 1}, {0, 5, 5, true, 0.0 / 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sign << "/" << c.intBits << "/" << c.fracBits << " "
                                    << c.value);
    FlowDescriptor d(nullptr, 3, 16);
    d.SetFieldLayout(0, 0, 9, 0, 0);
    d.SetFieldLayout(1, c.sign, c.intBits, c.fracBits, 0);
    d.SetFieldLayout(2, 0, 9, 0, 0);
    d.ClearBuffer();
    // The 9-bit neighbours 0x155 and 0x0AA are alternating bit patterns, so a value spilling into
    // either would change it.
    d.PackInt(0x155, 0);
    if (c.isFloat)
      d.PackFloat(static_cast<float>(c.value), 1);
    else
      d.PackInt(static_cast<int32_t>(c.value), 1);
    d.PackInt(0x0AA, 2);
    int width = c.sign + c.intBits + c.fracBits;
    // Even an out-of-range value takes exactly the field's width, so the third field ends at bit 9
    // + width + 9.
    EXPECT_EQ(d.GetBitPosition(), 18 + width);
    // Widths here are at most 13, so the shift stays below 32. The bits above the last field must
    // still be the zeros left by ClearBuffer.
    EXPECT_EQ(Word(d, 0) >> (18 + width), 0u) << "bits beyond the last field";
    d.Rewind();
    EXPECT_EQ(d.UnpackInt(0), 0x155);
    if (c.isFloat)
      d.UnpackFloat(1);
    else
      d.UnpackInt(1);
    EXPECT_EQ(d.UnpackInt(2), 0x0AA);
  }
}

TEST(FlowDescriptor, FullWidthFields) {
  FlowDescriptor d(nullptr, 4, 16);
  d.SetFieldLayout(0, 0, 32, 0, 0);
  // A width of exactly 32 is allowed. Here a sign bit plus 31 magnitude bits, whose largest
  // magnitude 0x7FFFFFFF covers -2147483647.
  d.SetFieldLayout(1, 1, 31, 0, 0);
  d.SetFieldLayout(2, 0, 3, 0, 0);
  d.SetFieldLayout(3, 1, 21, 10, 0);
  d.ClearBuffer();
  EXPECT_EQ(d.PackInt(0x7FFFFFFF, 0), 32);
  EXPECT_EQ(d.PackInt(-2147483647, 1), 32);
  EXPECT_EQ(d.PackInt(5, 2), 3);
  // The field starts at bit 32 + 32 + 3 = 67 and straddles words 2 and 3. 1048575.5 times 1024 is
  // 1073741312, which fits in 31 magnitude bits.
  EXPECT_EQ(d.PackFloat(-1048575.5f, 3), 32);  // starts at bit 67
  EXPECT_EQ(Word(d, 0), 0x7FFFFFFFu);
  d.Rewind();
  EXPECT_EQ(d.UnpackInt(0), 0x7FFFFFFF);
  EXPECT_EQ(d.UnpackInt(1), -2147483647);
  EXPECT_EQ(d.UnpackInt(2), 5);
  EXPECT_FLOAT_EQ(d.UnpackFloat(3), -1048575.5f);
}

TEST(FlowDescriptor, ShiftsBothWays) {
  FlowDescriptor d(nullptr, 3, 16);
  // A positive shift divides before packing: -800 / 8 = -100 fits 10 magnitude bits, and
  // multiplying back gives -800 exactly.
  d.SetFieldLayout(0, 1, 10, 0, 3);
  d.SetFieldLayout(1, 1, 4, 2, -2);  // float multiplied by 4 before packing
  // Shift 4 divides by 16: 100 becomes 6.25, which two fraction bits hold exactly as 25 quarters,
  // so unpacking returns 100.
  d.SetFieldLayout(2, 0, 6, 2, 4);
  d.ClearBuffer();
  d.PackInt(-800, 0);
  // -1.25 times 4 is -5, within the 4 integer bits, so it comes back exact.
  d.PackFloat(-1.25f, 1);
  d.PackFloat(100.0f, 2);
  d.Rewind();
  EXPECT_EQ(d.UnpackInt(0), -800);
  EXPECT_FLOAT_EQ(d.UnpackFloat(1), -1.25f);
  EXPECT_FLOAT_EQ(d.UnpackFloat(2), 100.0f);
}

TEST(FlowDescriptor, NeverPacksPastTheBuffer) {
  LogCapture log;
  // 5 bytes hold three 13-bit fields (39 bits) but not a fourth.
  FlowDescriptor d(nullptr, 1, 5);  // 40 bits
  d.SetFieldLayout(0, 0, 13, 0, 0);
  d.ClearBuffer();
  EXPECT_EQ(d.PackInt(1, 0), 13);
  EXPECT_EQ(d.PackInt(2, 0), 13);
  EXPECT_EQ(d.PackInt(3, 0), 13);
  EXPECT_EQ(d.PackInt(4, 0), 0);  // would end at bit 52
  EXPECT_TRUE(d.Failed());
  // A refused pack leaves the cursor where it was and writes one log line.
  EXPECT_EQ(d.GetBitPosition(), 39);
  EXPECT_EQ(log.lines, 1);
  EXPECT_NE(log.text.find("pack past the end"), std::string::npos);
  // The 39 bits written report 8 bytes, two whole 4-byte words, not 5.
  EXPECT_EQ(d.GetPackedByteCount(), 8u);
  // ClearBuffer clears the failure and the cursor, so packing starts again at bit 0.
  d.ClearBuffer();
  EXPECT_FALSE(d.Failed());
  EXPECT_EQ(d.PackInt(4, 0), 13);
}

TEST(FlowDescriptor, ReadsOnlyWhatTheReceivedBufferHolds) {
  LogCapture log;
  FlowDescriptor d(nullptr, 1, 0);
  d.SetFieldLayout(0, 0, 12, 0, 0);
  EXPECT_EQ(d.PackInt(1, 0), 0) << "no buffer to pack into";
  // Three bytes: two 12-bit values, nothing more.
  std::vector<uint8_t> bytes = {0x21, 0x43, 0x65};
  auto* heapCopy = new uint8_t[3];
  std::memcpy(heapCopy, bytes.data(), 3);
  d.SetReadBuffer(heapCopy, 3);
  EXPECT_FALSE(d.Failed());
  // Bits are read least significant first: 0x21, 0x43, 0x65 form 0x654321. Its low 12 bits are
  // 0x321 and the next 12 are 0x654.
  EXPECT_EQ(d.UnpackInt(0), 0x321);
  EXPECT_EQ(d.UnpackInt(0), 0x654);
  // A third field would need bits 24..35 of a 24-bit buffer, so the read returns 0 and sets
  // Failed.
  EXPECT_EQ(d.UnpackInt(0), 0);
  EXPECT_TRUE(d.Failed());
  EXPECT_EQ(d.PackInt(1, 0), 0) << "a received buffer is never written";
  d.Rewind();
  EXPECT_EQ(d.UnpackInt(0), 0x321);
  delete[] heapCopy;
}

TEST(FlowDescriptor, RefusesBadLayoutsAndFields) {
  LogCapture log;
  FlowDescriptor d(nullptr, 2, 8);
  EXPECT_EQ(d.GetFieldLayout(0).intBits, -1) << "unset layouts hold 255";
  const int bad[][4] = {{0, 0, 0, 0}, {1, 32, 0, 0}, {0, 20, 13, 0},  {2, 3, 0, 0},
                        {0, -1, 4, 0}, {0, 3, 0, 32}, {0, 3, 0, -32}, {0, 300, 0, 0}};
  // These are refused: zero width, widths of 33 (1+32 and 20+13), a sign other than 0 or 1,
  // negative or oversized integer bits, and shifts of 32 and -32.
  for (const auto& l : bad) EXPECT_FALSE(d.SetFieldLayout(0, l[0], l[1], l[2], l[3]));
  EXPECT_FALSE(d.SetFieldLayout(2, 0, 3, 0, 0));
  EXPECT_EQ(d.GetFieldWidth(0), 0);
  d.ClearBuffer();
  // Field 0 has no valid layout, so it packs nothing, and index 5 does not exist; the cursor stays
  // at 0.
  EXPECT_EQ(d.PackInt(1, 0), 0);
  EXPECT_EQ(d.PackFloat(1, 5), 0);
  EXPECT_EQ(d.GetBitPosition(), 0);
  d.Rewind();
  EXPECT_EQ(d.UnpackInt(-1), 0);
  EXPECT_EQ(d.GetBitPosition(), 0);
}

TEST(FlowDescriptor, UsesItsPool) {
  // The global mode is saved and restored so that later tests run in the mode they started with.
  uint32_t saved = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock pool(MEMBLOCK_MANAGED, 1 << 16, "flow test");
    {
      // Fifteen fields and a 1200-byte buffer take three chunks from the pool, and destroying the
      // descriptor returns all of them.
      FlowDescriptor d(&pool, 15, 15 * 20 * 4);
      EXPECT_EQ(pool.UsedChunkCount(), 3);
    }
    EXPECT_EQ(pool.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = saved;
}

// --- Cross-check against the reference packer in bitpack_reference.py ---

std::string ReferenceScript() {
  // The script path is built from the source root, not from the working directory.
  const std::string root = zdtest::SourceDir();
  return root + "/tests/net/bitpack_reference.py";
}

// Two lowercase hex digits per byte, in buffer order, to match the reference's hex field.
std::string HexOf(const uint8_t* p, size_t n) {
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// Empty items are dropped, so a trailing newline or a doubled separator yields no item.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

TEST(FlowDescriptor, MatchesReferencePacker) {
  std::string cmd = "python3 " + ReferenceScript() + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  int status = pclose(pipe);
  // A missing interpreter or script, or one that prints nothing, skips the test instead of failing
  // it.
  if (status != 0 || out.empty()) GTEST_SKIP() << "python3 reference packer not available";

  int caseCount = 0;
  for (const std::string& line : Split(out, '\n')) {
    SCOPED_TRACE(line);
    // Each line is "fields|hex|values". Fields are space-separated
    // "sign,int,frac,shift,kind,value" items, hex is the expected packed bytes, and values are the
    // expected unpacked results, one per field.
    std::vector<std::string> parts = Split(line, '|');
    ASSERT_EQ(parts.size(), 3u);
    std::vector<std::string> items = Split(parts[0], ' ');
    std::vector<std::string> back = Split(parts[2], ' ');
    ASSERT_EQ(items.size(), back.size());
    int count = static_cast<int>(items.size());
    // One 4-byte word per field leaves room for fields of up to 32 bits each.
    FlowDescriptor d(nullptr, count, count * 4);
    std::vector<char> kinds(count);
    d.ClearBuffer();
    for (int i = 0; i < count; ++i) {
      int s, ib, fb, sh;
      char kind;
      char value[64];
      ASSERT_EQ(std::sscanf(items[i].c_str(), "%d,%d,%d,%d,%c,%63s", &s, &ib, &fb, &sh, &kind, value),
                6);
      ASSERT_TRUE(d.SetFieldLayout(i, s, ib, fb, sh));
      kinds[i] = kind;
      // Kind 'i' packs the value as an int32; any other kind packs it as a float.
      int width = kind == 'i' ? d.PackInt(static_cast<int32_t>(std::strtoll(value, nullptr, 10)), i)
                              : d.PackFloat(std::strtof(value, nullptr), i);
      ASSERT_EQ(width, s + ib + fb);
    }
    ASSERT_EQ(HexOf(d.GetBuffer(), d.GetPackedByteCount()), parts[1]);
    d.Rewind();
    // Floats are compared with EXPECT_EQ, not a tolerance, so quantisation must match the
    // reference exactly.
    for (int i = 0; i < count; ++i) {
      if (kinds[i] == 'i')
        EXPECT_EQ(d.UnpackInt(i), static_cast<int32_t>(std::strtoll(back[i].c_str(), nullptr, 10)))
            << "field " << i;
      else
        EXPECT_EQ(d.UnpackFloat(i), std::strtof(back[i].c_str(), nullptr)) << "field " << i;
    }
    // The receiving side reads the same bytes without a buffer of its own.
    FlowDescriptor viewer(nullptr, count, 0);
    // The viewer takes d's layouts field by field and has no write buffer of its own.
    for (int i = 0; i < count; ++i) {
      FieldLayout l = d.GetFieldLayout(i);
      viewer.SetFieldLayout(i, l.sign, l.intBits, l.fracBits, l.shift);
    }
    viewer.SetReadBuffer(d.GetBuffer(), d.GetPackedByteCount());
    for (int i = 0; i < count; ++i) {
      if (kinds[i] == 'i')
        viewer.UnpackInt(i);
      else
        viewer.UnpackFloat(i);
    }
    EXPECT_FALSE(viewer.Failed());
    // Reading every field must consume exactly the bits that packing wrote.
    EXPECT_EQ(viewer.GetBitPosition(), d.GetBitPosition());
    ++caseCount;
  }
  EXPECT_GT(caseCount, 0);
}

}  // namespace
