/*
 * Implements the shared parts of TableBase: the row order and the list of watching table subsets.
 * order_ maps a sorted position to a row and positions_ is its inverse; both exist only while
 * hasOrder_ is set, and without them positions and rows are the same number. Sort builds the order
 * lazily, then shuffles it, radix-sorts it by keys from the comparator, or stable-sorts it by
 * Compare, and always rebuilds positions afterwards. Watchers sit in a slot array that may hold
 * null holes, and appends, compactions and resets are forwarded to each registered one.
 */
#include "database/TableBase.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "database/CellRef.h"
#include "platform/CrtRandom.h"

// Forwards to the table's CompareRows with the column stored at construction.
int ColumnComparator::Compare(int32_t rowA, int32_t rowB) const { return table_.CompareRows(column_, rowA, rowB); }

bool ColumnComparator::FillOrderKeys(uint32_t* keys, int32_t count) const {
  return table_.FillOrderKeys(column_, keys, count);
}

// With a null context the arrays get a null block.
TableBase::TableBase(StorageContext* context)
    : context_(context),
      order_(context ? context->block : nullptr, 4),
      positions_(context ? context->block : nullptr, 4),
      watchers_(context ? context->block : nullptr, sizeof(TableBase*)) {}

TableBase::~TableBase() {
  // Each watcher is detached so that none keeps pointing at this table.
  for (size_t i = 0; i < watchers_.Count(); ++i)
    if (TableBase* w = Watcher(i)) w->Detach();
}

// ---------------------------------------------------------------------------
// Row order

bool TableBase::EnsureOrder() {
  // The order is built only on first use; an allocation failure leaves no order, and Sort stops
  // there.
  if (hasOrder_) return true;
  size_t n = static_cast<size_t>(rowCount_);
  if (!order_.Reset(n) || !positions_.Reset(n)) {
    ResetOrder();
    return false;
  }
  hasOrder_ = true;
  FillRowOrder();
  return true;
}

void TableBase::FillRowOrder() {
  int32_t* order = order_.Ints();
  int32_t* positions = positions_.Ints();
  // The identity order: position i holds row i, and row i sits at position i.
  for (int32_t i = 0; i < rowCount_; ++i) order[i] = positions[i] = i;
}

void TableBase::ResetOrder() {
  order_.Release();
  positions_.Release();
  hasOrder_ = false;
}

void TableBase::RestartOrder() {
  const size_t n = static_cast<size_t>(rowCount_);
  // The arrays are reused when they are large enough; otherwise the order is dropped and rebuilt
  // on demand.
  if (hasOrder_ && order_.Count() >= n && positions_.Count() >= n)
    FillRowOrder();
  else
    ResetOrder();
}

void TableBase::RebuildPositions() {
  const int32_t* order = order_.Ints();
  int32_t* positions = positions_.Ints();
  // Inverts the order, e.g. order [2,0,1] gives positions [1,2,0].
  for (int32_t p = 0; p < rowCount_; ++p) positions[order[p]] = p;
}

namespace {

// Stable least-significant-digit radix sort of rows by 32-bit keys, a byte
// at a time; passes in which every key has the same byte are skipped.
void RadixSortRows(int32_t* rows, std::vector<uint32_t>& keys, int32_t n) {
  // The keys and rows alternate between the input and these buffers on each pass that runs.
  std::vector<uint32_t> keys2(static_cast<size_t>(n));
  std::vector<int32_t> rows2(static_cast<size_t>(n));
  uint32_t* kIn = keys.data();
  int32_t* rIn = rows;
  uint32_t* kOut = keys2.data();
  int32_t* rOut = rows2.data();
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t count[256] = {};
    for (int32_t i = 0; i < n; ++i) ++count[(kIn[i] >> shift) & 0xFF];
    // If the first key's byte accounts for all n keys, every key shares that byte and the pass is
    // skipped; reading kIn[0] needs n of at least 1.
    if (count[(kIn[0] >> shift) & 0xFF] == static_cast<uint32_t>(n)) continue;
    uint32_t sum = 0;
    // Turns the counts into start offsets, e.g. counts [2,0,3] become [0,2,2].
    for (uint32_t& c : count) {
      uint32_t c0 = c;
      c = sum;
      sum += c0;
    }
    for (int32_t i = 0; i < n; ++i) {
      // Scanning the input in order keeps each pass stable.
      uint32_t at = count[(kIn[i] >> shift) & 0xFF]++;
      kOut[at] = kIn[i];
      rOut[at] = rIn[i];
    }
    std::swap(kIn, kOut);
    std::swap(rIn, rOut);
  }
  // After an odd number of passes the result sits in the buffer and is copied back.
  if (rIn != rows) std::copy(rIn, rIn + n, rows);
}

}  // namespace

void TableBase::Sort(const RowComparator& comparator, int32_t direction) {
  // The direction is kept even when the order cannot be built.
  sortDirection_ = direction;
  if (!EnsureOrder()) return;
  int32_t n = rowCount_;
  int32_t* order = order_.Ints();
  if (direction == kShuffleDirection) {
    for (int32_t i = 0; i < n; ++i) {
      // Each position is swapped with a random one; the loop runs only when n is at least 1, so
      // the modulo never divides by zero.
      int32_t j = platform::CrtRand() % n;
      std::swap(order[i], order[j]);
    }
  } else if (direction != 0 && n > 1) {
    bool descending = direction < 0;
    std::vector<uint32_t> rowKeys(static_cast<size_t>(n));
    if (comparator.FillOrderKeys(rowKeys.data(), n)) {
      // Keys in the current order; inverting them sorts descending while
      // equal keys stay equal, so ties keep their order either way.
      std::vector<uint32_t> keys(static_cast<size_t>(n));
      uint32_t flip = descending ? 0xFFFFFFFFu : 0u;
      // E.g. key 5 flipped becomes 0xFFFFFFFA, so larger keys sort first.
      for (int32_t p = 0; p < n; ++p) keys[p] = rowKeys[order[p]] ^ flip;
      RadixSortRows(order, keys, n);
    } else {
      // Only the signs are used, so no product can overflow.
      std::stable_sort(order, order + n, [&](int32_t a, int32_t b) {
        int c = comparator.Compare(a, b);
        return descending ? c > 0 : c < 0;
      });
    }
  }
  RebuildPositions();
}

void TableBase::SortByColumn(const char* columnName, int32_t direction) {
  if (!columnName) return;
  SortByColumnIndex(GetColumnIndex(columnName), direction);
}

void TableBase::SortByColumnIndex(int32_t col, int32_t direction) {
  // An invalid column is ignored, and sortColumn_ keeps its old value.
  if (col < 0 || col >= GetNumColumns()) return;
  sortColumn_ = col;
  ColumnComparator comparator(*this, col);
  Sort(comparator, direction);
}

int32_t TableBase::SortedToRow(int32_t position) const {
  if (position < 0 || position >= rowCount_) return -1;
  // Without an order the position is the row itself.
  return hasOrder_ ? order_.Ints()[position] : position;
}

int32_t TableBase::RowToSorted(int32_t row) const {
  if (row < 0 || row >= rowCount_) return -1;
  return hasOrder_ ? positions_.Ints()[row] : row;
}

void TableBase::AppendRowToOrder() {
  // The new row goes last, with its position equal to its index; a failed grow drops the order,
  // and the call then reaches every watcher.
  if (hasOrder_) {
    size_t need = static_cast<size_t>(rowCount_) + 1;
    if (order_.Grow(need) && positions_.Grow(need)) {
      order_.Ints()[rowCount_] = rowCount_;
      positions_.Ints()[rowCount_] = rowCount_;
    } else {
      ResetOrder();
    }
  }
  for (size_t i = 0; i < watchers_.Count(); ++i)
    if (TableBase* w = Watcher(i)) w->AppendRowToOrder();
}

void TableBase::CompactOrder() {
  if (!hasOrder_) return;
  std::vector<int32_t> compacted(static_cast<size_t>(rowCount_));
  int32_t next = 0;
  // Maps each old row to its index after compaction, e.g. four rows with row 1 deleted give
  // [0,-1,1,2].
  for (int32_t row = 0; row < rowCount_; ++row) compacted[row] = IsRowDeleted(row) ? -1 : next++;
  int32_t* order = order_.Ints();
  int32_t kept = 0;
  for (int32_t p = 0; p < rowCount_; ++p) {
    int32_t row = order[p];
    int32_t to = (row >= 0 && row < rowCount_) ? compacted[row] : -1;
    // Deleted rows leave the order and the remaining rows are renumbered; positions are rewritten
    // for the kept ones only.
    if (to >= 0) order[kept++] = to;
  }
  int32_t* positions = positions_.Ints();
  for (int32_t p = 0; p < kept; ++p) positions[order[p]] = p;
}

void TableBase::DeleteNow() { CompactOrder(); }

void TableBase::DeleteAllRows() {
  int32_t n = GetNumRows();
  for (int32_t i = 0; i < n; ++i)
    if (!IsRowDeleted(RowToSourceRow(i))) DeleteRow(i, ROW_INDEX);
}

// ---------------------------------------------------------------------------
// Cells and watchers

void TableBase::GetCellByMode(int32_t col, int32_t value, int32_t mode, CellRef& cell) {
  switch (mode) {
    case ROW_INDEX: GetCell(col, value, cell); break;
    case ROW_KEY: GetCellFromKey(col, value, cell); break;
    case ROW_SORTED: GetCell(col, SortedToRow(value), cell); break;
    default: break;
  }
}

void TableBase::RegisterSubset(TableBase* tableSubset) {
  if (!tableSubset) return;
  TableBase** slots = static_cast<TableBase**>(watchers_.Data());
  size_t capacity = watchers_.Count();
  // Registering the same subset twice does nothing.
  for (size_t i = 0; i < capacity; ++i)
    if (slots[i] == tableSubset) return;
  for (size_t i = 0; i < capacity; ++i) {
    // A null hole left by UnregisterSubset is reused before the array grows.
    if (!slots[i]) {
      slots[i] = tableSubset;
      ++watcherCount_;
      return;
    }
  }
  // The array grows by 16 slots at a time; a failed resize drops the registration.
  if (!watchers_.Resize(capacity + 16)) return;
  static_cast<TableBase**>(watchers_.Data())[capacity] = tableSubset;
  ++watcherCount_;
}

void TableBase::UnregisterSubset(TableBase* tableSubset) {
  TableBase** slots = static_cast<TableBase**>(watchers_.Data());
  for (size_t i = 0; i < watchers_.Count(); ++i) {
    // A null pointer never unregisters anything.
    if (slots[i] == tableSubset && tableSubset) {
      slots[i] = nullptr;
      --watcherCount_;
      return;
    }
  }
}

void TableBase::NotifyWatchersCompact() {
  for (size_t i = 0; i < watchers_.Count(); ++i)
    if (TableBase* w = Watcher(i)) w->CompactView();
}

void TableBase::NotifyWatchersReset(bool selectAll) {
  for (size_t i = 0; i < watchers_.Count(); ++i)
    if (TableBase* w = Watcher(i)) w->Reset(selectAll);
}
