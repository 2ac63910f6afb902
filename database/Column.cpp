/*
 * Holds one typed column of a table. Int and float columns keep one 4-byte value per row in
 * values_. String and list columns keep there each row's size in units, with its start in offsets_
 * and its contents in blob_; new slots are only appended after blobUsed_ until RepackBlob rebuilds
 * the blob from the live slots. Reads check type and row and give 0, 0.0 or "" when refused;
 * writes return false when refused and otherwise call Mark. A loader fills the sizes through
 * GetValueArray and the contents through AllocateBlob, then calls ComputeOffsets.
 */
#include "database/Column.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "core/TruncateToInt.h"
#include "database/CellRef.h"
#include "database/Table.h"
#include "platform/PageAdvice.h"

namespace {

// A null context gives a null block, so the arrays then use the system heap.
MemoryBlock* BlockOf(StorageContext* context) { return context ? context->block : nullptr; }

// Names a type for refusal logs; any other value reads as untyped.
const char* TypeName(int32_t type) {
  switch (type) {
    case COLUMN_INT: return "int";
    case COLUMN_FLOAT: return "float";
    case COLUMN_STRING: return "string";
    case COLUMN_FLOAT_LIST: return "float list";
    case COLUMN_INT_LIST: return "int list";
    default: return "untyped";
  }
}

// Maps a float to a word whose unsigned order is the numeric order: -0 equals
// 0, and every NaN sorts after +infinity, all NaNs equal.
uint32_t FloatOrderKey(float f) {
  if (std::isnan(f)) return 0xFFFFFFFFu;
  // -0 compares equal to 0, so it is replaced by +0 and both map to 0x80000000.
  if (f == 0.0f) f = 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Example: 1.0f (0x3F800000) gets the sign bit set, giving 0xBF800000; -1.0f (0xBF800000) is
  // inverted to 0x407FFFFF, which is below it; NaN takes the top value, above +infinity's
  // 0xFF800000.
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// Orders like FloatOrderKey: NaNs equal each other and come after every number, and -0 equals 0.
int CompareFloats(float a, float b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// Values and offsets are 4-byte words; the blob starts with 1-byte units, and SetType gives it the
// unit of the type.
Column::Column(Table* table, StorageContext* context)
    : table_(table),
      context_(context),
      name_(BlockOf(context), 1),
      values_(BlockOf(context), 4),
      offsets_(BlockOf(context), 4),
      blob_(BlockOf(context), 1) {}

// The returned text lives in name_ and changes at the next SetName; a name refused for its length
// leaves the stored one.
const char* Column::SetName(const char* name) {
  if (!name || std::strlen(name) > static_cast<size_t>(kMaxNameLength)) {
    Log("Column: refused a name that is missing or longer than %d characters\n", kMaxNameLength);
    return nullptr;
  }
  if (!StoreText(name_, name)) return nullptr;
  return name_.Chars();
}

bool Column::SetType(int32_t type) {
  if (!IsValidColumnType(type)) {
    Log("Column %s: refused unknown type %d\n", GetName(), type);
    return false;
  }
  // The row count comes from the table when there is one. It is read before Clear sets rowCount_
  // to 0, so the column keeps its row count across a type change.
  int32_t rows = table_ ? table_->GetNumRows() : rowCount_;
  // A new type drops every value and re-inits the blob for the new unit, and SetNumRows then
  // rebuilds the rows zeroed; the same type only resizes.
  if (type != type_) {
    Clear();
    type_ = type;
    blob_.Init(BlockOf(context_), UnitSize());
  }
  return SetNumRows(rows);
}

// Storage only grows here: exact sizing for SetNumRows, doubling through Grow for AppendRow (32
// full rows plus one gives 64). Offsets are kept as long as the values only for slot types; other
// types leave offsets_ empty, so its Zero calls do nothing. capacity_ changes only when both
// arrays succeeded.
bool Column::EnsureRowCapacity(int32_t n, bool exact) {
  if (n <= capacity_) return true;
  BlockArray& rows = values_;
  bool ok = exact ? rows.Resize(static_cast<size_t>(n)) : rows.Grow(static_cast<size_t>(n));
  if (ok && IsSlotType(type_)) ok = offsets_.Resize(rows.Count());
  if (!ok) return false;
  capacity_ = static_cast<int32_t>(rows.Count());
  return true;
}

bool Column::SetNumRows(int32_t n) {
  if (n < 0 || n > kMaxRows) {
    Log("Column %s: refused a row count of %d\n", GetName(), n);
    return false;
  }
  // Untyped columns only check the range.
  if (type_ == COLUMN_NONE || n == rowCount_) return true;
  // Rows past the old capacity come zeroed with the arrays; only the ones
  // between the row count and the old capacity may hold old values.
  const int32_t reused = n < capacity_ ? n : capacity_;
  if (!EnsureRowCapacity(n, true)) return false;
  // Example: 10 rows in capacity 32, then SetNumRows(4) leaves rows 4 to 9 as they were.
  // SetNumRows(20) next zeroes rows 4 to 19 here. Going to 40 instead zeroes rows 4 to 31 here,
  // and Resize gives rows 32 to 39 already zeroed.
  if (reused > rowCount_) {
    values_.Zero(static_cast<size_t>(rowCount_), static_cast<size_t>(reused - rowCount_));
    offsets_.Zero(static_cast<size_t>(rowCount_), static_cast<size_t>(reused - rowCount_));
  }
  rowCount_ = n;
  return true;
}

bool Column::AppendRow() {
  if (type_ == COLUMN_NONE) return true;
  if (rowCount_ >= kMaxRows) {
    Log("Column %s: refused a row beyond %d\n", GetName(), kMaxRows);
    return false;
  }
  if (!EnsureRowCapacity(rowCount_ + 1, false)) return false;
  // The new row is zeroed explicitly, since a row inside the capacity may still hold a value from
  // before a shrink.
  values_.Zero(static_cast<size_t>(rowCount_), 1);
  offsets_.Zero(static_cast<size_t>(rowCount_), 1);
  ++rowCount_;
  return true;
}

// For slot types this is the array of sizes in units; it is null while the column is untyped.
void* Column::GetValueArray() { return type_ == COLUMN_NONE ? nullptr : values_.Data(); }
const void* Column::GetValueArray() const { return type_ == COLUMN_NONE ? nullptr : values_.Data(); }

void* Column::AllocateBlob(int64_t bytes) {
  if (!IsSlotType(type_)) return nullptr;
  int64_t unit = UnitSize();
  // bytes must be a whole number of units (10 bytes on a 4-byte unit are refused) and within
  // kMaxBlobUnits.
  if (bytes < 0 || bytes % unit != 0 || bytes / unit > kMaxBlobUnits) {
    Log("Column %s: refused a storage area of %lld bytes\n", GetName(), static_cast<long long>(bytes));
    return nullptr;
  }
  if (!blob_.Reset(static_cast<size_t>(bytes / unit))) return nullptr;
  // Reset gave a zeroed blob, and all of it counts as used, for the caller to fill before
  // ComputeOffsets.
  blobUsed_ = bytes / unit;
  return blob_.Data();
}

// Lays slots end to end in row order: sizes 3, 0 and 2 give offsets 0, 3 and 3.
bool Column::ComputeOffsets() {
  if (!IsSlotType(type_)) return true;
  uint32_t* sizes = values_.Words();
  uint32_t* offsets = offsets_.Words();
  platform::PrefaultForWrite(offsets, static_cast<size_t>(rowCount_) * 4);
  int64_t at = 0;
  bool ok = true;
  for (int32_t row = 0; row < rowCount_; ++row) {
    int64_t size = sizes[row];
    // Each slot must end inside the used blob, be no larger than kMaxCellUnits and, for strings,
    // end in a zero byte; the bound is tested first so the terminator read stays inside the blob.
    if (at + size > blobUsed_ || size > kMaxCellUnits ||
        (type_ == COLUMN_STRING && size > 0 && blob_.Chars()[at + size - 1] != 0)) {
      ok = false;
      break;
    }
    offsets[row] = static_cast<uint32_t>(at);
    at += size;
  }
  // On any mismatch every row's size and offset is zeroed, so all cells read empty while the blob
  // stays as it was.
  if (!ok) {
    Log("Column %s: stored sizes do not match the stored data\n", GetName());
    values_.Zero(0, static_cast<size_t>(rowCount_));
    offsets_.Zero(0, static_cast<size_t>(rowCount_));
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Checks

bool Column::ValidRow(int32_t row, const char* what) const {
  if (row >= 0 && row < rowCount_) return true;
  Log("Column %s: %s of row %d out of range (%d rows)\n", GetName(), what, row, rowCount_);
  return false;
}

// True means refused, and the refusal is logged; callers return at true.
bool Column::WrongType(int32_t wanted, const char* what) const {
  if (type_ == wanted) return false;
  Log("Column %s: %s refused on a %s column\n", GetName(), what, TypeName(type_));
  return true;
}

// A wrong type is refused without a log, so writers call WrongType first to get one; the index is
// checked against the size held in values_.
bool Column::ValidElement(int32_t row, int32_t i, int32_t listType, const char* what) const {
  if (type_ != listType || !ValidRow(row, what)) return false;
  uint32_t size = values_.Words()[row];
  if (i >= 0 && static_cast<uint32_t>(i) < size) return true;
  Log("Column %s: %s of element %d of row %d refused (%u elements)\n", GetName(), what, i, row, size);
  return false;
}

// The bytes of a row's slot, or null when the row has none or the slot does
// not lie inside the used blob.
const char* Column::SlotBytes(int32_t row, uint32_t unit) const {
  // Works in units and takes a row already checked; offset plus size is summed in 64 bits, so the
  // sum cannot wrap before the comparison with blobUsed_.
  uint32_t size = values_.Words()[row];
  if (size == 0) return nullptr;
  uint64_t offset = offsets_.Words()[row];
  if (offset + size > static_cast<uint64_t>(blobUsed_)) return nullptr;
  return blob_.Chars() + offset * unit;
}

void Column::Mark(int32_t row) {
  // Nothing is marked without a context, outside synchronisation, or while a delta is being
  // applied, so applying a delta does not mark its own rows again.
  if (!context_ || !context_->synchronizing || context_->applyingDelta) return;
  modified_ = true;
  if (table_) table_->MarkRowModified(row);
}

// ---------------------------------------------------------------------------
// Reads

int Column::Compare(int32_t rowA, int32_t rowB) const {
  // Out-of-range rows, and list or untyped columns, compare equal.
  if (rowA < 0 || rowA >= rowCount_ || rowB < 0 || rowB >= rowCount_) return 0;
  switch (type_) {
    case COLUMN_INT: {
      // The difference, clamped so that it keeps its sign.
      int64_t d = int64_t(values_.Ints()[rowA]) - int64_t(values_.Ints()[rowB]);
      // Example: INT32_MAX against -1 gives 2^31, which is clamped to INT32_MAX.
      if (d > INT32_MAX) return INT32_MAX;
      if (d < INT32_MIN) return INT32_MIN;
      return static_cast<int>(d);
    }
    case COLUMN_FLOAT:
      return CompareFloats(values_.Floats()[rowA], values_.Floats()[rowB]);
    case COLUMN_STRING: {
      // strcmp's result is narrowed to -1, 0 or 1.
      int c = std::strcmp(GetString(rowA), GetString(rowB));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
      return 0;
  }
}

// Gives keys for the first count rows whose unsigned order matches Compare. Strings have no such
// key, so false tells the caller to sort by Compare; list and untyped columns all get equal keys.
bool Column::FillOrderKeys(uint32_t* keys, int32_t count) const {
  if (count > rowCount_) return false;
  switch (type_) {
    case COLUMN_INT:
      // Flipping the sign bit orders ints as unsigned: -1 becomes 0x7FFFFFFF, which is below 0's
      // 0x80000000.
      for (int32_t i = 0; i < count; ++i) keys[i] = static_cast<uint32_t>(values_.Ints()[i]) ^ 0x80000000u;
      return true;
    case COLUMN_FLOAT:
      for (int32_t i = 0; i < count; ++i) keys[i] = FloatOrderKey(values_.Floats()[i]);
      return true;
    case COLUMN_STRING:
      return false;
    default:
      for (int32_t i = 0; i < count; ++i) keys[i] = 0;
      return true;
  }
}

int32_t Column::GetInt(int32_t row) const {
  // Any other type reads 0 without a log.
  if (type_ != COLUMN_INT && type_ != COLUMN_FLOAT) return 0;
  if (!ValidRow(row, "int read")) return 0;
  if (type_ == COLUMN_INT) return values_.Ints()[row];
  // Float cells truncate toward zero and saturate: 2.9 reads 2, -2.9 reads -2, and NaN reads 0.
  return TruncateToInt(values_.Floats()[row]);
}

float Column::GetFloat(int32_t row) const {
  if (type_ != COLUMN_INT && type_ != COLUMN_FLOAT) return 0.0f;
  if (!ValidRow(row, "float read")) return 0.0f;
  if (type_ == COLUMN_FLOAT) return values_.Floats()[row];
  // Ints past 2^24 may round: 16777217 reads as 16777216.0f.
  return static_cast<float>(values_.Ints()[row]);
}

const char* Column::GetString(int32_t row) const {
  if (type_ != COLUMN_STRING || !ValidRow(row, "text read")) return "";
  const char* text = SlotBytes(row, 1);
  // The slot may be longer than its text, but its last unit must be zero so the text ends inside
  // it. The pointer lies in the blob and moves when the blob is rebuilt.
  if (!text || text[values_.Words()[row] - 1] != 0) return "";
  return text;
}

int32_t Column::GetListSize(int32_t row) const {
  if (!IsListType(type_) || !ValidRow(row, "list size read")) return 0;
  // A list's size in values_ is its element count.
  return static_cast<int32_t>(values_.Words()[row]);
}

int32_t Column::GetListInt(int32_t row, int32_t i) const {
  if (!ValidElement(row, i, COLUMN_INT_LIST, "int list read")) return 0;
  const char* slot = SlotBytes(row, 4);
  if (!slot) return 0;
  int32_t v;
  // memcpy reads the four bytes out of the byte blob without type punning.
  std::memcpy(&v, slot + size_t(i) * 4, 4);
  return v;
}

float Column::GetListFloat(int32_t row, int32_t i) const {
  if (!ValidElement(row, i, COLUMN_FLOAT_LIST, "float list read")) return 0.0f;
  const char* slot = SlotBytes(row, 4);
  if (!slot) return 0.0f;
  float v;
  std::memcpy(&v, slot + size_t(i) * 4, 4);
  return v;
}

// ---------------------------------------------------------------------------
// Writes

bool Column::SetInt(int32_t row, int32_t value, bool noMark) {
  // A float column refuses int writes, although int reads of it convert. With noMark the write is
  // not marked for synchronisation.
  if (WrongType(COLUMN_INT, "int write") || !ValidRow(row, "int write")) return false;
  values_.Ints()[row] = value;
  if (!noMark) Mark(row);
  return true;
}

bool Column::SetFloat(int32_t row, float value, bool noMark) {
  if (WrongType(COLUMN_FLOAT, "float write") || !ValidRow(row, "float write")) return false;
  values_.Floats()[row] = value;
  if (!noMark) Mark(row);
  return true;
}

bool Column::RepackBlob(int32_t row, int64_t extra) {
  // The row is about to get a fresh slot, so its old one is not carried over.
  uint32_t* sizes = values_.Words();
  uint32_t* offsets = offsets_.Words();
  // A refused write keeps the row's old value, so its slot is only given up
  // once the new blob exists.
  const uint32_t oldSize = sizes[row];
  const uint32_t oldOffset = offsets[row];
  sizes[row] = 0;
  offsets[row] = 0;
  auto refuse = [&]() {
    sizes[row] = oldSize;
    offsets[row] = oldOffset;
    return false;
  };
  // Sums the live slots without this row's, since its size is 0 now. Live 100 units with extra 30
  // need 130 and get a blob of 260; live 50 with extra 10 get the minimum of 256.
  int64_t live = 0;
  for (int32_t r = 0; r < rowCount_; ++r) live += sizes[r];
  int64_t need = live + extra;
  if (need > kMaxBlobUnits) {
    Log("Column %s: storage area would exceed %lld units\n", GetName(), static_cast<long long>(kMaxBlobUnits));
    return refuse();
  }
  int64_t capacity = need * 2 < 256 ? 256 : need * 2;
  if (capacity > kMaxBlobUnits) capacity = kMaxBlobUnits;
  uint32_t unit = UnitSize();
  // packed draws from the blob's own block; after the Swap it holds the old blob and frees it on
  // return.
  BlockArray packed(blob_.Block(), unit);
  if (!packed.Resize(static_cast<size_t>(capacity))) return refuse();
  int64_t at = 0;
  for (int32_t r = 0; r < rowCount_; ++r) {
    const char* slot = SlotBytes(r, unit);
    // A slot that does not lie inside the used blob is dropped, and its row then reads empty.
    if (!slot) {
      sizes[r] = 0;
      offsets[r] = 0;
      continue;
    }
    std::memcpy(packed.Chars() + at * unit, slot, size_t(sizes[r]) * unit);
    offsets[r] = static_cast<uint32_t>(at);
    at += sizes[r];
  }
  blob_.Swap(packed);
  // On success the row keeps size 0 and offset 0; ResizeSlot then appends its new slot after the
  // packed data.
  blobUsed_ = at;
  return true;
}

// Only growth takes a new slot, appended at blobUsed_ and zero from the start; the row's old units
// are not copied, and its old slot stays as dead space until a repack. A shrink lowers the size in
// place. Example: size 3 grown to 5 gets 5 fresh zero units at the end.
bool Column::ResizeSlot(int32_t row, int64_t n) {
  uint32_t* sizes = values_.Words();
  if (n > sizes[row]) {
    // RepackBlob leaves room for live plus n units, so the append below fits.
    if (blobUsed_ + n > static_cast<int64_t>(blob_.Count()) && !RepackBlob(row, n)) return false;
    // The blob beyond the used part is zero, so the new slot reads as zeros.
    offsets_.Words()[row] = static_cast<uint32_t>(blobUsed_);
    blobUsed_ += n;
  }
  values_.Words()[row] = static_cast<uint32_t>(n);
  return true;
}

bool Column::WriteString(int32_t row, const char* text) {
  if (!text) {
    // A null text empties an existing string in place and keeps its slot; a row without a slot
    // stays without one.
    char* slot = const_cast<char*>(SlotBytes(row, 1));
    if (slot) slot[0] = 0;
    return true;
  }
  size_t length = std::strlen(text);
  if (length + 1 > static_cast<size_t>(kMaxCellUnits)) {
    Log("Column %s: refused a text of %zu bytes\n", GetName(), length);
    return false;
  }
  // A text that lies in this column's blob would move when the blob is
  // rebuilt, so it is copied aside first.
  char scratch[256];
  BlockArray temp(blob_.Block(), 1);
  const char* blob = blob_.Chars();
  if (blob && text >= blob && text < blob + blob_.Count()) {
    char* copy = scratch;
    // Texts of up to 255 characters go to the stack buffer, and longer ones to temp, which is
    // freed on return.
    if (length + 1 > sizeof scratch) {
      if (!temp.Resize(length + 1)) return false;
      copy = temp.Chars();
    }
    std::memcpy(copy, text, length + 1);
    text = copy;
  }
  int64_t size = values_.Words()[row];
  // Here the slot never shrinks: a shorter text reuses it, and the slot's last byte, zero since it
  // was made, still ends the text for GetString.
  if (!ResizeSlot(row, size > int64_t(length + 1) ? size : int64_t(length + 1))) return false;
  std::memcpy(const_cast<char*>(SlotBytes(row, 1)), text, length + 1);
  return true;
}

bool Column::SetString(int32_t row, const char* text, bool noMark) {
  if (WrongType(COLUMN_STRING, "text write") || !ValidRow(row, "text write")) return false;
  if (!WriteString(row, text)) return false;
  if (!noMark) Mark(row);
  return true;
}

bool Column::SetListSize(int32_t row, int32_t n, bool noMark) {
  if (!IsListType(type_)) {
    // Logs through WrongType, whose message names only the column's own type.
    WrongType(COLUMN_INT_LIST, "list resize");
    return false;
  }
  if (!ValidRow(row, "list resize")) return false;
  if (n < 0 || n > kMaxCellUnits) {
    Log("Column %s: refused a list size of %d for row %d\n", GetName(), n, row);
    return false;
  }
  // Shrinking keeps the first n elements, while growing gives a zeroed slot: [1, 2, 3] set to 2
  // gives [1, 2], and set to 5 gives five zeros.
  if (!ResizeSlot(row, n)) return false;
  if (!noMark) Mark(row);
  return true;
}

bool Column::SetListInt(int32_t row, int32_t i, int32_t value, bool noMark) {
  if (WrongType(COLUMN_INT_LIST, "int list write")) return false;
  if (!ValidElement(row, i, COLUMN_INT_LIST, "int list write")) return false;
  char* slot = const_cast<char*>(SlotBytes(row, 4));
  // A slot outside the used blob refuses the write.
  if (!slot) return false;
  std::memcpy(slot + size_t(i) * 4, &value, 4);
  if (!noMark) Mark(row);
  return true;
}

bool Column::SetListFloat(int32_t row, int32_t i, float value, bool noMark) {
  if (WrongType(COLUMN_FLOAT_LIST, "float list write")) return false;
  if (!ValidElement(row, i, COLUMN_FLOAT_LIST, "float list write")) return false;
  char* slot = const_cast<char*>(SlotBytes(row, 4));
  if (!slot) return false;
  std::memcpy(slot + size_t(i) * 4, &value, 4);
  if (!noMark) Mark(row);
  return true;
}

bool Column::SetFromCell(int32_t row, const CellRef& cell, bool noMark) {
  if (type_ == COLUMN_NONE || !ValidRow(row, "copy")) return false;
  // A cell copied onto itself is only marked.
  if (cell.GetColumn() == this && cell.GetRow() == row) {
    if (!noMark) Mark(row);
    return true;
  }
  bool ok = true;
  // Values go through the CellRef's reads, so types convert: a float cell copied into an int
  // column truncates, and a missing cell writes 0 or "".
  switch (type_) {
    case COLUMN_INT:
      values_.Ints()[row] = cell.GetInt();
      break;
    case COLUMN_FLOAT:
      values_.Floats()[row] = cell.GetFloat();
      break;
    case COLUMN_STRING:
      ok = WriteString(row, cell.GetString());
      break;
    default: {
      // A list of the other kind reads as zeros element by element: a float list of 3 copied into
      // an int list gives [0, 0, 0].
      int32_t n = cell.GetListSize();
      if (!ResizeSlot(row, n)) return false;
      // The source may live in this blob: read it element by element through
      // the cell, after the resize has settled where everything is.
      char* slot = const_cast<char*>(SlotBytes(row, 4));
      for (int32_t i = 0; slot && i < n; ++i) {
        if (type_ == COLUMN_INT_LIST) {
          int32_t v = cell.GetListInt(i);
          std::memcpy(slot + size_t(i) * 4, &v, 4);
        } else {
          float v = cell.GetListFloat(i);
          std::memcpy(slot + size_t(i) * 4, &v, 4);
        }
      }
      break;
    }
  }
  if (ok && !noMark) Mark(row);
  return ok;
}

// ---------------------------------------------------------------------------
// Table support

void Column::Clear() {
  // Keeps type_, the name and the table; the next SetNumRows or SetType rebuilds the rows.
  values_.Release();
  offsets_.Release();
  blob_.Release();
  rowCount_ = 0;
  capacity_ = 0;
  blobUsed_ = 0;
  modified_ = false;
}

void Column::ClearRowValue(int32_t row, bool noMark) {
  if (type_ == COLUMN_NONE || !ValidRow(row, "reset")) return;
  // Strings become "" with their slot kept, and list elements become 0 with the size kept, so [4,
  // 5] becomes [0, 0]; int and float cells get all-zero bits, which read as 0 and 0.0f.
  if (IsSlotType(type_)) {
    uint32_t unit = UnitSize();
    char* slot = const_cast<char*>(SlotBytes(row, unit));
    if (slot) {
      if (type_ == COLUMN_STRING)
        slot[0] = 0;
      else
        std::memset(slot, 0, size_t(values_.Words()[row]) * unit);
    }
  } else {
    values_.Words()[row] = 0;
  }
  if (!noMark) Mark(row);
}

void Column::MoveRow(int32_t from, int32_t to) {
  if (type_ == COLUMN_NONE || from == to || from < 0 || from >= rowCount_ || to < 0 || to >= rowCount_) return;
  // from keeps its value, and for slot types both rows then name the same slot.
  values_.Words()[to] = values_.Words()[from];
  if (IsSlotType(type_)) offsets_.Words()[to] = offsets_.Words()[from];
}

void Column::Truncate(int32_t n) {
  // Only shrinks. The dropped rows are zeroed so that a later SetNumRows or AppendRow finds them
  // empty, while the capacity and the blob stay.
  if (type_ == COLUMN_NONE || n < 0 || n >= rowCount_) return;
  values_.Zero(static_cast<size_t>(n), static_cast<size_t>(rowCount_ - n));
  offsets_.Zero(static_cast<size_t>(n), static_cast<size_t>(rowCount_ - n));
  rowCount_ = n;
}

bool Column::TakeValues(Column& other) {
  // Only between columns of the same type. This column gets other's rows, capacity and blob, and
  // other gets this column's old storage, which Clear then frees. Names, types and modified_ are
  // not exchanged.
  if (other.type_ != type_ || &other == this) return false;
  values_.Swap(other.values_);
  offsets_.Swap(other.offsets_);
  blob_.Swap(other.blob_);
  std::swap(blobUsed_, other.blobUsed_);
  std::swap(rowCount_, other.rowCount_);
  std::swap(capacity_, other.capacity_);
  other.Clear();
  return true;
}
