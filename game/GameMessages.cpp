/*
 * Adds rows to the Informations, News and Annonces tables through one helper. The helper is given
 * the kind and text columns of one table, adds a row to the first table reached by the kind
 * accessor, and writes both values at that row index.
 */
#include "game/GameMessages.h"

#include "database/Join.h"
#include "database/TableBase.h"
#include "game/ZDServer.h"

namespace {

// Adds a row to the table the kind accessor reads and sets its kind and text.
int32_t AddMessage(ZDServer& server, GameColumn kindColumn, GameColumn textColumn, int32_t kind, int32_t textKey) {
  Join& kindJoin = server.Col(kindColumn);
  TableBase* table = kindJoin.GetFirstTable();
  if (table == nullptr) return -1;
  // A refused row comes back negative and is passed on to the caller as -1.
  const int32_t row = table->AddRow(0);
  if (row < 0) return -1;
  kindJoin.SetInt(row, ROW_INDEX, kind);
  // The text accessor is written at a row index taken from the kind accessor's table, so both
  // columns must be in the same table.
  server.Col(textColumn).SetInt(row, ROW_INDEX, textKey);
  return row;
}

}  // namespace

int32_t AddInformation(ZDServer& server, int32_t kind, int32_t textKey) {
  return AddMessage(server, GameColumn::Informations_eType, GameColumn::Informations_fkIDformated_Text, kind, textKey);
}

int32_t AddNews(ZDServer& server, int32_t kind, int32_t textKey) {
  return AddMessage(server, GameColumn::News_eType, GameColumn::News_fkIDformated_Text, kind, textKey);
}

int32_t AddAnnonce(ZDServer& server, int32_t kind, int32_t textKey) {
  return AddMessage(server, GameColumn::Annonces_eType, GameColumn::Annonces_fkIDformated_Text, kind, textKey);
}
