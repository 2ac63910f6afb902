#pragma once
// One row of a game table, reached by key through the server's column
// accessors. Numbers are written as the column holds them (a float column
// takes the value, an int column its truncation toward zero), so a formula
// can be written once whatever the database's column types are. A key that
// names no row reads 0, 0.0 or "" and writes nothing.
#include <cstdint>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/SimRandom.h"
#include "game/ZDServer.h"

// Writes value into the cell the accessor reaches from row (read in mode).
inline bool SetNumber(Join& join, int32_t row, int32_t mode, double value) {
  if (join.GetDataType() == COLUMN_FLOAT) return join.SetFloat(row, mode, static_cast<float>(value));
  return join.SetInt(row, mode, sim::TruncateToInt(value));
}

// True when key names a horse of "Chevaux" (whatever the horse filter).
inline bool IsHorseKey(ZDServer& server, int32_t key) {
  return key > 0 && server.Col(GameColumn::Chevaux_Cheval_ID).GetInt(key, ROW_KEY) == key;
}

class GameRow {
public:
  GameRow(ZDServer& server, int32_t key) : server_(server), key_(key) {}

  int32_t Key() const { return key_; }
  int32_t Int(GameColumn column) const { return server_.Col(column).GetInt(key_, ROW_KEY); }
  float Float(GameColumn column) const { return server_.Col(column).GetFloat(key_, ROW_KEY); }
  const char* Text(GameColumn column) const { return server_.Col(column).GetString(key_, ROW_KEY); }
  bool Set(GameColumn column, double value) const { return SetNumber(server_.Col(column), key_, ROW_KEY, value); }
  bool SetText(GameColumn column, const char* text) const {
    return server_.Col(column).SetString(key_, ROW_KEY, text);
  }

private:
  ZDServer& server_;
  int32_t key_;
};
