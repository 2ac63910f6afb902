/*
 * Implements Subset, which selects tables of a source DatabaseObject through one TableSubset view
 * per source table. The constructor registers the subset as a viewer of the source and sizes the
 * id lookup, and the destructor unregisters it and deletes every view it owns. SelectTable turns a
 * name into a code for SelectByCode, which reuses the view already stored for that table id or
 * creates, appends, attaches and records a new one. After SourceGone clears source_, every lookup
 * through the source fails with a log line, while existing views stay in views_.
 */
#include "database/Subset.h"

#include <cstring>

#include "core/Log.h"

// maxTableId_ is copied here so GetMaxTableId can still answer after SourceGone; with a null
// source it stays 0.
Subset::Subset(MemoryBlock* block, DatabaseObject* source)
    : DatabaseObject(block), source_(source), views_(block, sizeof(TableSubset*)) {
  if (source_) {
    maxTableId_ = source_->GetMaxTableId();
    source_->AddViewer(this);
  }
  ResetTablesById(maxTableId_);
}

Subset::~Subset() {
  if (source_) source_->RemoveViewer(this);
  // The subset owns its views, so each is deleted before the pointer array itself is released.
  for (int32_t i = 0; i < count_; ++i) delete GetTableSubset(i);
  views_.Release();
  count_ = 0;
}

void Subset::SourceGone() {
  source_ = nullptr;
}

int32_t Subset::GetMaxTableId() const { return source_ ? source_->GetMaxTableId() : maxTableId_; }

TableSubset* Subset::GetTableSubset(int32_t i) const {
  // Out-of-range indices, including the -1 that GetTableIndex returns for an unknown name, yield
  // null, which GetTableByName passes on.
  if (i < 0 || i >= count_) return nullptr;
  return static_cast<TableSubset* const*>(views_.Data())[i];
}

int32_t Subset::GetTableIndex(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < count_; ++i) {
    TableSubset* view = GetTableSubset(i);
    // Detached views, such as those made by CreateTables, have no table name and never match.
    if (view->IsAttached() && std::strcmp(view->GetName(), name) == 0) return i;
  }
  return -1;
}

TableBase* Subset::GetTableByName(const char* name) const { return GetTableSubset(GetTableIndex(name)); }

bool Subset::AppendView(TableSubset* view) {
  // On a failed grow the view is deleted here, so callers must not touch the pointer after a false
  // return.
  if (!views_.Grow(static_cast<size_t>(count_) + 1)) {
    delete view;
    return false;
  }
  static_cast<TableSubset**>(views_.Data())[count_++] = view;
  return true;
}

bool Subset::CreateTables(int32_t n) {
  if (n <= 0) return true;
  // Written as n > kMaxTables - count_ so that count_ + n cannot overflow.
  if (n > kMaxTables - count_) {
    Log("Subset %s: refused %d tables\n", GetName(), n);
    return false;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!AppendView(new TableSubset(&context_, this))) return false;
  return true;
}

TableSubset* Subset::ViewOfId(int32_t id) const {
  TableBase* t = GetTableById(id);
  // The cast holds because SetViewOfId is the only place shown that stores entries, and it stores
  // TableSubset pointers.
  return static_cast<TableSubset*>(t);
}

bool Subset::SetViewOfId(int32_t id, TableSubset* view) {
  if (id < 0 || id > kMaxTableId) return false;
  size_t need = static_cast<size_t>(id) + 1;
  // The id table grows to id + 1 entries only when it is shorter; ids above kMaxTableId are
  // refused.
  if (tablesById_.Count() < need && !tablesById_.Resize(need)) return false;
  static_cast<TableBase**>(tablesById_.Data())[id] = view;
  return true;
}

TableSubset* Subset::SelectTable(const char* name) {
  TableBase* table = source_ && name ? source_->GetTableByName(name) : nullptr;
  if (!table) {
    Log("Subset %s: cannot select table %s, the source has no such table\n", GetName(), name ? name : "(none)");
    return nullptr;
  }
  // Column id 255 means key column only, e.g. table id 3 gives code 3 * 256 + 255 = 1023.
  return SelectByCode(table->GetId() * 256 + 255);
}

TableSubset* Subset::SelectByCode(int32_t code) {
  // E.g. code 1025 gives table id 4 and column id 1; a negative code gives id -1, which skips the
  // source lookup and logs.
  int32_t id = code >= 0 ? code / 256 : -1;
  int32_t columnId = code & 0xFF;
  TableBase* table = source_ && id >= 0 ? source_->GetTableById(id) : nullptr;
  if (!table) {
    Log("Subset %s: cannot select table id %d, the source has no such table\n", GetName(), id);
    return nullptr;
  }
  TableSubset* view = ViewOfId(id);
  if (!view) {
    view = new TableSubset(&context_, this);
    // AppendView has already deleted the view when it fails, so only null is returned here.
    if (!AppendView(view)) return nullptr;
    view->Attach(table);
    SetViewOfId(id, view);
  }
  // The column is applied to an already existing view as well, not only to a new one.
  if (columnId != 255) view->SelectColumnById(columnId);
  return view;
}

void Subset::ResetAll() {
  for (int32_t i = 0; i < count_; ++i) GetTableSubset(i)->Reset(false);
}

bool Subset::RetargetTable(TableSubset& view, const char* name) {
  TableBase* table = source_ && name ? source_->GetTableByName(name) : nullptr;
  if (!table) {
    Log("Subset %s: cannot show table %s, the source has no such table\n", GetName(), name ? name : "(none)");
    return false;
  }
  TableSubset* current = ViewOfId(table->GetId());
  // The view already shows that table, so nothing changes.
  if (current == &view) return true;
  if (current) {
    Log("Subset %s: table %s is already shown by another view\n", GetName(), name);
    return false;
  }
  // The view's old id slot is cleared only while it still points at this view, so the table it
  // leaves becomes selectable again.
  if (view.IsAttached() && ViewOfId(view.GetId()) == &view) SetViewOfId(view.GetId(), nullptr);
  view.Attach(table);
  SetViewOfId(table->GetId(), &view);
  return true;
}
