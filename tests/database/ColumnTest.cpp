/*
 * Unit tests for Column, a store of one value per row typed as int, float, text, int list or float
 * list. Each test builds a free-standing column through TypedColumn, then drives the typed getters
 * and setters, comparison, conversions and row-count changes. Texts and list elements live in a
 * blob, and the value array holds each row's slot size. Reads of the wrong type or of a row
 * outside the column return zero or empty text, and writes return false, often with a log line
 * that LogCapture collects. A column needs its type set before its rows, since an untyped column
 * keeps none.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "database/CellRef.h"
#include "database/Column.h"
#include "tests/core/LogCapture.h"

namespace {

// A free-standing column of the given type with n zero rows.
struct TypedColumn {
  Column column{nullptr, nullptr};
  TypedColumn(int32_t type, int32_t rows) {
    column.SetName("C");
    // The type is set before the row count because SetNumRows on an untyped column reports success
    // yet keeps zero rows.
    column.SetType(type);
    column.SetNumRows(rows);
  }
};

TEST(Column, UntypedColumnStaysEmpty) {
  Column c(nullptr, nullptr);
  EXPECT_EQ(c.GetType(), COLUMN_NONE);
  // Both calls report success, but the column still holds no rows and no value array, as the next
  // checks show.
  EXPECT_TRUE(c.AppendRow());
  EXPECT_TRUE(c.SetNumRows(5));
  EXPECT_EQ(c.GetNumRows(), 0);
  EXPECT_EQ(c.GetValueArray(), nullptr);
  EXPECT_STREQ(c.GetName(), "");
}

TEST(Column, NameLengthLimit) {
  Column c(nullptr, nullptr);
  ASSERT_NE(c.SetName("Old"), nullptr);
  // 4097 characters are refused, while the 4096 left after pop_back are accepted, so 4096 is the
  // longest name taken.
  std::string longName(4097, 'x');
  LogCapture log;
  // A refused name returns null and leaves the previous name in place.
  EXPECT_EQ(c.SetName(longName.c_str()), nullptr);
  EXPECT_STREQ(c.GetName(), "Old");
  EXPECT_EQ(c.SetName(nullptr), nullptr);
  longName.pop_back();
  EXPECT_STREQ(c.SetName(longName.c_str()), longName.c_str());
}

TEST(Column, CompareNumbersAndTexts) {
  TypedColumn ints(COLUMN_INT, 2);
  ints.column.SetInt(0, 5);
  ints.column.SetInt(1, 3);
  // Int comparison returns the difference itself: 5 - 3 = 2, not just its sign.
  EXPECT_EQ(ints.column.Compare(0, 1), 2);
  // The difference of extreme values keeps its sign instead of wrapping.
  ints.column.SetInt(0, INT_MIN);
  ints.column.SetInt(1, INT_MAX);
  EXPECT_LT(ints.column.Compare(0, 1), 0);
  EXPECT_GT(ints.column.Compare(1, 0), 0);

  TypedColumn floats(COLUMN_FLOAT, 3);
  floats.column.SetFloat(0, 0.5f);
  floats.column.SetFloat(1, 0.25f);
  floats.column.SetFloat(2, 0.5f);
  // Floats compare to exactly -1, 0 or 1.
  EXPECT_EQ(floats.column.Compare(0, 1), 1);
  EXPECT_EQ(floats.column.Compare(1, 0), -1);
  EXPECT_EQ(floats.column.Compare(0, 2), 0);

  TypedColumn texts(COLUMN_STRING, 6);
  texts.column.SetString(0, "Banana");
  texts.column.SetString(1, "apple");
  // Byte 0xE9 sorts after 'z' (0x7A) only when bytes are read unsigned; read signed, it would be
  // negative and sort first.
  texts.column.SetString(2, "\xE9t\xE9");
  texts.column.SetString(3, "zebra");
  texts.column.SetString(4, "app");
  EXPECT_EQ(texts.column.Compare(0, 1), -1);  // upper case before lower case
  EXPECT_EQ(texts.column.Compare(2, 3), 1);   // bytes compare unsigned
  EXPECT_EQ(texts.column.Compare(4, 1), -1);  // a prefix sorts first
  // Row 5 was never set, so it compares as empty text equal to itself.
  EXPECT_EQ(texts.column.Compare(5, 5), 0);

  TypedColumn lists(COLUMN_INT_LIST, 2);
  lists.column.SetListSize(0, 3);
  // List cells have no order: a three-element list and an empty one compare equal.
  EXPECT_EQ(lists.column.Compare(0, 1), 0);
}

TEST(Column, IntAndFloatConversions) {
  TypedColumn floats(COLUMN_FLOAT, 4);
  floats.column.SetFloat(0, 2.9f);
  floats.column.SetFloat(1, -2.9f);
  floats.column.SetFloat(2, 1e20f);
  floats.column.SetFloat(3, NAN);
  // Float to int truncates toward zero: 2.9 gives 2, and -2.9 gives -2.
  EXPECT_EQ(floats.column.GetInt(0), 2);
  EXPECT_EQ(floats.column.GetInt(1), -2);
  EXPECT_EQ(floats.column.GetInt(2), INT_MAX);  // saturates, no undefined conversion
  // NaN has no integer value and reads as 0.
  EXPECT_EQ(floats.column.GetInt(3), 0);

  TypedColumn ints(COLUMN_INT, 1);
  ints.column.SetInt(0, 7);
  EXPECT_FLOAT_EQ(ints.column.GetFloat(0), 7.0f);

  TypedColumn texts(COLUMN_STRING, 1);
  texts.column.SetString(0, "12");
  // Text is not parsed: "12" reads as 0 through both GetInt and GetFloat.
  EXPECT_EQ(texts.column.GetInt(0), 0);
  EXPECT_EQ(texts.column.GetFloat(0), 0.0f);
}

TEST(Column, UndefinedTypeCombinationsAreNeutral) {
  LogCapture log;
  TypedColumn ints(COLUMN_INT, 1);
  ints.column.SetInt(0, 42);
  EXPECT_STREQ(ints.column.GetString(0), "");
  EXPECT_EQ(ints.column.GetListSize(0), 0);
  EXPECT_EQ(ints.column.GetListInt(0, 0), 0);
  // An int column converts to float on read but refuses a float write.
  EXPECT_FALSE(ints.column.SetFloat(0, 1.5f));
  EXPECT_FALSE(ints.column.SetString(0, "x"));
  EXPECT_FALSE(ints.column.SetListSize(0, 4));
  EXPECT_FALSE(ints.column.SetListInt(0, 0, 1));
  // None of the refused writes touched the stored 42.
  EXPECT_EQ(ints.column.GetInt(0), 42);

  TypedColumn texts(COLUMN_STRING, 1);
  texts.column.SetString(0, "keep");
  EXPECT_FALSE(texts.column.SetListSize(0, 50));
  EXPECT_FALSE(texts.column.SetInt(0, 5));
  EXPECT_STREQ(texts.column.GetString(0), "keep");
  // Five bytes are "keep" plus its terminator; the refused list size added nothing to the blob.
  EXPECT_EQ(texts.column.GetBlobUsed(), 5);

  TypedColumn intList(COLUMN_INT_LIST, 1);
  intList.column.SetListSize(0, 2);
  intList.column.SetListInt(0, 1, 9);
  // An int list is not converted on a float read, so element 1 (holding 9) reads as 0.
  EXPECT_EQ(intList.column.GetListFloat(0, 1), 0.0f);
  EXPECT_FALSE(intList.column.SetListFloat(0, 1, 2.0f));
  EXPECT_EQ(intList.column.GetListInt(0, 1), 9);
}

TEST(Column, NewRowsAreZero) {
  TypedColumn texts(COLUMN_STRING, 0);
  ASSERT_TRUE(texts.column.AppendRow());
  EXPECT_STREQ(texts.column.GetString(0), "");
  TypedColumn lists(COLUMN_FLOAT_LIST, 0);
  ASSERT_TRUE(lists.column.AppendRow());
  EXPECT_EQ(lists.column.GetListSize(0), 0);
  TypedColumn ints(COLUMN_INT, 0);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(ints.column.AppendRow());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ints.column.GetInt(i), 0);
  // Rows dropped and regained read as zero, not as their old values.
  ints.column.SetInt(99, 5);
  ints.column.Truncate(50);
  ints.column.SetNumRows(100);
  EXPECT_EQ(ints.column.GetInt(99), 0);
}

TEST(Column, TextGrowsAndShrinksInPlace) {
  TypedColumn t(COLUMN_STRING, 2);
  Column& c = t.column;
  c.SetString(1, "other");
  ASSERT_TRUE(c.SetString(0, "sixchr"));
  // In a text column the value array holds each row's slot size, counting the terminator: "sixchr"
  // is 6 + 1 = 7.
  const uint32_t* sizes = static_cast<const uint32_t*>(c.GetValueArray());
  EXPECT_EQ(sizes[0], 7u);
  int64_t used = c.GetBlobUsed();
  const char* slot = c.GetString(0);

  ASSERT_TRUE(c.SetString(0, "ab"));
  EXPECT_STREQ(c.GetString(0), "ab");
  EXPECT_EQ(sizes[0], 7u);  // the slot is kept
  // The shorter text is written into the same slot, at the same address.
  EXPECT_EQ(c.GetString(0), slot);
  EXPECT_EQ(c.GetBlobUsed(), used);

  // 20 characters plus the terminator need 21 bytes, more than the 7-byte slot, so a new slot is
  // appended and blob use grows by exactly 21.
  ASSERT_TRUE(c.SetString(0, "twenty-characters-xx"));
  EXPECT_STREQ(c.GetString(0), "twenty-characters-xx");
  sizes = static_cast<const uint32_t*>(c.GetValueArray());
  EXPECT_EQ(sizes[0], 21u);
  EXPECT_EQ(c.GetBlobUsed(), used + 21);  // moved to the end
  EXPECT_STREQ(c.GetString(1), "other");

  // A null text is stored as an empty one.
  ASSERT_TRUE(c.SetString(0, nullptr));
  EXPECT_STREQ(c.GetString(0), "");
  ASSERT_TRUE(c.SetString(1, ""));
  EXPECT_STREQ(c.GetString(1), "");
}

TEST(Column, LongTextAndCopiesWithinOneColumn) {
  TypedColumn t(COLUMN_STRING, 3);
  Column& c = t.column;
  std::string text300(300, 'q');
  text300[150] = 'M';
  ASSERT_TRUE(c.SetString(0, text300.c_str()));
  EXPECT_EQ(std::string(c.GetString(0)), text300);

  // Copy row 0 into row 1 many times over so the blob grows (and is rebuilt)
  // while the source text lies in it.
  for (int i = 0; i < 20; ++i) {
    // Each round's text is 300 + 37*i characters, up to 1003 at i = 19, so row 0 outgrows its slot
    // again and again.
    std::string longer = text300 + std::string(static_cast<size_t>(i) * 37, char('a' + i));
    ASSERT_TRUE(c.SetString(0, longer.c_str()));
    // The source pointer lies inside the same column's blob that this write may grow, yet the copy
    // must still match.
    ASSERT_TRUE(c.SetString(1, c.GetString(0)));
    ASSERT_EQ(std::string(c.GetString(1)), longer);
    // SetFromCell reads through a CellRef to row 1 of this same column.
    ASSERT_TRUE(c.SetFromCell(2, CellRef(&c, 1)));
    ASSERT_EQ(std::string(c.GetString(2)), longer);
  }
  // A text taken from the middle of its own slot.
  ASSERT_TRUE(c.SetString(2, "0123456789"));
  // The source starts 4 bytes into the destination slot itself, so source and destination overlap.
  ASSERT_TRUE(c.SetString(2, c.GetString(2) + 4));
  EXPECT_STREQ(c.GetString(2), "456789");
  // Copying a cell onto itself changes nothing.
  ASSERT_TRUE(c.SetFromCell(2, CellRef(&c, 2)));
  EXPECT_STREQ(c.GetString(2), "456789");
}

TEST(Column, BlobDeadSpaceIsReclaimedWhenItGrows) {
  TypedColumn t(COLUMN_STRING, 1);
  Column& c = t.column;
  // Lengths 1 to 1999 each outgrow the previous slot by one byte, so every write needs a new slot;
  // the old slots would total about two million bytes.
  for (int i = 1; i < 2000; ++i) ASSERT_TRUE(c.SetString(0, std::string(static_cast<size_t>(i), 'x').c_str()));
  // Growing a text two thousand times would leave two million dead bytes.
  EXPECT_LT(c.GetBlobUsed(), 10000);
  EXPECT_EQ(std::strlen(c.GetString(0)), 1999u);
}

TEST(Column, ListsResizeAndCopy) {
  TypedColumn t(COLUMN_INT_LIST, 2);
  Column& c = t.column;
  ASSERT_TRUE(c.SetListSize(0, 3));
  for (int i = 0; i < 3; ++i) c.SetListInt(0, i, 10 + i);
  ASSERT_TRUE(c.SetListSize(0, 5));  // growing gives a fresh zeroed list
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetListInt(0, i), 0);
  for (int i = 0; i < 5; ++i) c.SetListInt(0, i, 20 + i);
  ASSERT_TRUE(c.SetListSize(0, 2));  // shrinking keeps the first elements
  EXPECT_EQ(c.GetListSize(0), 2);
  EXPECT_EQ(c.GetListInt(0, 0), 20);
  EXPECT_EQ(c.GetListInt(0, 1), 21);

  // Copying a list cell gives row 1 its own two elements, 20 and 21.
  ASSERT_TRUE(c.SetFromCell(1, CellRef(&c, 0)));
  EXPECT_EQ(c.GetListSize(1), 2);
  EXPECT_EQ(c.GetListInt(1, 1), 21);

  TypedColumn f(COLUMN_FLOAT_LIST, 1);
  ASSERT_TRUE(f.column.SetListSize(0, 2));
  f.column.SetListFloat(0, 0, 0.5f);
  f.column.SetListFloat(0, 1, 2.0f);
  EXPECT_EQ(f.column.GetListFloat(0, 1), 2.0f);
}

TEST(Column, ListBoundsAreChecked) {
  TypedColumn t(COLUMN_INT_LIST, 1);
  Column& c = t.column;
  ASSERT_TRUE(c.SetListSize(0, 4));
  c.SetListInt(0, 3, 7);
  LogCapture log;
  struct Case {
    int32_t index;
  } cases[] = {{-1}, {4}, {INT_MIN}, {INT_MAX}};
  for (const Case& k : cases) {
    log.Clear();
    EXPECT_FALSE(c.SetListInt(0, k.index, 99)) << k.index;
    EXPECT_EQ(c.GetListInt(0, k.index), 0) << k.index;
    // Each bad index logs on both the write and the read, so there are at least two lines.
    EXPECT_GE(log.lines, 2) << k.index;
  }
  // kMaxCellUnits + 1 is one past the largest list size accepted.
  int32_t badSizes[] = {-1, INT_MIN, kMaxCellUnits + 1, INT_MAX};
  for (int32_t n : badSizes) {
    log.Clear();
    EXPECT_FALSE(c.SetListSize(0, n)) << n;
    EXPECT_EQ(log.lines, 1) << n;
  }
  // The refused sizes left the list at four elements with its values intact.
  EXPECT_EQ(c.GetListSize(0), 4);
  EXPECT_EQ(c.GetListInt(0, 3), 7);
  // Rows outside the column.
  log.Clear();
  EXPECT_EQ(c.GetListSize(5), 0);
  EXPECT_FALSE(c.SetListSize(-1, 2));
  // One log line for each of the two out-of-range row calls.
  EXPECT_EQ(log.lines, 2);
}

// The row at the row count is one past the column: every read of it is
// neutral and every write refused, each with a log line naming it.
TEST(Column, TheRowAtTheRowCountIsOutside) {
  constexpr int32_t kRows = 3;
  const int32_t types[] = {COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING, COLUMN_INT_LIST, COLUMN_FLOAT_LIST};
  for (int32_t type : types) {
    SCOPED_TRACE(type);
    TypedColumn t(type, kRows);
    Column& c = t.column;
    CellRef first;
    // A valid source cell, so SetFromCell can fail only because of its destination row.
    first.Set(&c, 0);
    LogCapture log;
    EXPECT_EQ(c.GetInt(kRows), 0);
    EXPECT_EQ(c.GetFloat(kRows), 0.0f);
    EXPECT_STREQ(c.GetString(kRows), "");
    EXPECT_EQ(c.GetListSize(kRows), 0);
    EXPECT_EQ(c.GetListInt(kRows, 0), 0);
    EXPECT_FALSE(c.SetInt(kRows, 1));
    EXPECT_FALSE(c.SetFloat(kRows, 1.0f));
    EXPECT_FALSE(c.SetString(kRows, "y"));
    EXPECT_FALSE(c.SetListSize(kRows, 2));
    EXPECT_FALSE(c.SetListInt(kRows, 0, 1));
    EXPECT_FALSE(c.SetFromCell(kRows, first));
    EXPECT_NE(log.text.find("of row 3 out of range (3 rows)"), std::string::npos) << log.text;
    // The refused writes did not append a row.
    EXPECT_EQ(c.GetNumRows(), kRows);
  }
}

TEST(Column, LoaderArraysAndOffsets) {
  TypedColumn t(COLUMN_STRING, 3);
  Column& c = t.column;
  // This is the loader path: sizes go straight into the value array and bytes into a raw blob,
  // then ComputeOffsets finds each text from the running sum of sizes, 0, 3 and 3, which totals
  // the blob's 5 bytes.
  uint32_t* sizes = static_cast<uint32_t*>(c.GetValueArray());
  sizes[0] = 3;
  sizes[1] = 0;
  sizes[2] = 2;
  char* blob = static_cast<char*>(c.AllocateBlob(5));
  ASSERT_NE(blob, nullptr);
  std::memcpy(blob, "ab\0c\0", 5);
  ASSERT_TRUE(c.ComputeOffsets());
  EXPECT_STREQ(c.GetString(0), "ab");
  EXPECT_STREQ(c.GetString(1), "");
  EXPECT_STREQ(c.GetString(2), "c");

  // Sizes that overrun the data, or a text without its terminator, fail and
  // leave empty texts rather than reads past the data.
  LogCapture log;
  // The sizes now total 3 + 0 + 9 = 12, more than the 5 bytes of data.
  sizes[2] = 9;
  EXPECT_FALSE(c.ComputeOffsets());
  EXPECT_STREQ(c.GetString(2), "");
  sizes[0] = 2;
  std::memcpy(blob, "abc", 3);
  EXPECT_FALSE(c.ComputeOffsets());
  // After the failed pass, row 0 reads as empty text.
  EXPECT_STREQ(c.GetString(0), "");

  TypedColumn l(COLUMN_INT_LIST, 1);
  EXPECT_EQ(l.column.AllocateBlob(6), nullptr);  // not whole elements
  // A negative byte count is refused too.
  EXPECT_EQ(l.column.AllocateBlob(-4), nullptr);
}

TEST(Column, ClearKeepsNameAndType) {
  TypedColumn t(COLUMN_STRING, 2);
  t.column.SetString(1, "x");
  t.column.Clear();
  EXPECT_EQ(t.column.GetNumRows(), 0);
  EXPECT_EQ(t.column.GetType(), COLUMN_STRING);
  EXPECT_STREQ(t.column.GetName(), "C");
  // Clear also releases the blob's bytes, so usage is back to zero.
  EXPECT_EQ(t.column.GetBlobUsed(), 0);
}

TEST(Column, ChangingTheTypeDropsTheOldValues) {
  TypedColumn t(COLUMN_INT, 2);
  t.column.SetInt(1, 123456);
  ASSERT_TRUE(t.column.SetType(COLUMN_STRING));
  // The type change discards the old int, so row 1 reads as empty text, not digits.
  EXPECT_STREQ(t.column.GetString(1), "");
  ASSERT_TRUE(t.column.SetString(1, "ok"));
  EXPECT_STREQ(t.column.GetString(1), "ok");
  LogCapture log;
  // An unknown type code is refused and the column keeps COLUMN_STRING.
  EXPECT_FALSE(t.column.SetType(3));
  EXPECT_EQ(t.column.GetType(), COLUMN_STRING);
}

}  // namespace
