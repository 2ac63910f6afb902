/*
 * Zeroes a key wherever the given link columns hold it, column by column.
 */
#include "game/KeyLinks.h"

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/TableBase.h"
#include "game/ZDServer.h"

void ClearKeyLinks(ZDServer& server, std::span<const GameColumn> columns, int32_t key) {
  if (key == 0) return;
  for (GameColumn column : columns) {
    Join& link = server.Col(column);
    TableBase* table = link.GetFirstTable();
    if (table == nullptr) continue;
    const int32_t rows = link.GetNumRows();
    // Each join row is mapped to its source row, so deleted rows are skipped and keep the key.
    for (int32_t i = 0; i < rows; ++i)
      if (!table->IsRowDeleted(table->RowToSourceRow(i)) && link.GetInt(i, ROW_INDEX) == key)
        link.SetInt(i, ROW_INDEX, 0);
  }
}
