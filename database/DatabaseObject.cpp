/*
 * Base of every database object: it keeps the object's name, an array of table pointers indexed by
 * table id, and a list of subset slots viewing it, all stored in BlockArrays drawn from the
 * object's memory block. ResetTablesById must size the id array before SetTableById can register
 * tables there. Subsets register with AddViewer and leave with RemoveViewer. Any still registered
 * when the object is destroyed get SourceGone.
 */
#include "database/DatabaseObject.h"

#include "core/Log.h"
#include "database/Subset.h"

// The name is stored as bytes, while the id table and the viewer list hold one pointer per
// element.
DatabaseObject::DatabaseObject(MemoryBlock* block)
    : name_(block, 1), tablesById_(block, sizeof(TableBase*)), viewers_(block, sizeof(Subset*)) {
  context_.block = block;
}

DatabaseObject::~DatabaseObject() {
  for (size_t i = 0; i < viewers_.Count(); ++i)
    if (Subset* s = static_cast<Subset**>(viewers_.Data())[i]) s->SourceGone();
}

// Reuses the first slot emptied by RemoveViewer, otherwise grows by four slots. If Resize fails,
// the subset is not recorded and is never told when this object goes away.
void DatabaseObject::AddViewer(Subset* subset) {
  Subset** slots = static_cast<Subset**>(viewers_.Data());
  for (size_t i = 0; i < viewers_.Count(); ++i) {
    if (!slots[i]) {
      slots[i] = subset;
      return;
    }
  }
  size_t n = viewers_.Count();
  if (viewers_.Resize(n + 4)) static_cast<Subset**>(viewers_.Data())[n] = subset;
}

// Empties every slot holding the subset instead of shrinking the list, so indices stay put and
// AddViewer can reuse the hole.
void DatabaseObject::RemoveViewer(Subset* subset) {
  Subset** slots = static_cast<Subset**>(viewers_.Data());
  for (size_t i = 0; i < viewers_.Count(); ++i)
    if (slots[i] == subset) slots[i] = nullptr;
}

TableBase* DatabaseObject::GetTableById(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= tablesById_.Count()) return nullptr;
  return static_cast<TableBase* const*>(tablesById_.Data())[id];
}

bool DatabaseObject::ResetTablesById(int32_t maxTableId) {
  if (maxTableId < 0 || maxTableId > kMaxTableId) {
    Log("Database %s: refused highest table id %d\n", GetName(), maxTableId);
    return false;
  }
  // One slot more than the highest id, so that id itself is valid: a highest id of 10 gives 11
  // slots, ids 0 to 10.
  return tablesById_.Reset(static_cast<size_t>(maxTableId) + 1);
}

bool DatabaseObject::SetTableById(int32_t id, TableBase* table) {
  if (id < 0 || static_cast<size_t>(id) >= tablesById_.Count()) {
    Log("Database %s: table id %d is out of range\n", GetName(), id);
    return false;
  }
  TableBase*& slot = static_cast<TableBase**>(tablesById_.Data())[id];
  // Registering the same table again under its id is accepted; only a different table in a taken
  // slot is refused.
  if (slot && slot != table) {
    Log("Database %s: table id %d is used twice\n", GetName(), id);
    return false;
  }
  slot = table;
  return true;
}

void DatabaseObject::Update() {
  for (int32_t i = 0; i < GetNumTables(); ++i)
    if (TableBase* table = GetTable(i)) table->DeleteNow();
}
