#include "database/DatabaseObject.h"

#include "core/Log.h"

DatabaseObject::DatabaseObject(MemoryBlock* block)
    : name_(block, 1), tablesById_(block, sizeof(TableBase*)) {
  context_.block = block;
}

DatabaseObject::~DatabaseObject() = default;

TableBase* DatabaseObject::GetTableById(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= tablesById_.Count()) return nullptr;
  return static_cast<TableBase* const*>(tablesById_.Data())[id];
}

bool DatabaseObject::ResetTablesById(int32_t maxTableId) {
  if (maxTableId < 0 || maxTableId > kMaxTableId) {
    Log("Database %s: refused highest table id %d\n", GetName(), maxTableId);
    return false;
  }
  return tablesById_.Reset(static_cast<size_t>(maxTableId) + 1);
}

bool DatabaseObject::SetTableById(int32_t id, TableBase* table) {
  if (id < 0 || static_cast<size_t>(id) >= tablesById_.Count()) {
    Log("Database %s: table id %d is out of range\n", GetName(), id);
    return false;
  }
  TableBase*& slot = static_cast<TableBase**>(tablesById_.Data())[id];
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
