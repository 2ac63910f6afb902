// Race level of a horse from its gains.
#include "game/HorseLevel.h"

#include "database/Table.h"
#include "game/RaceDraws.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kLevelInformationKind = 0;
constexpr int32_t kLevelInformationText = 173;
constexpr int32_t kLevelNewsKind = 3;
constexpr int32_t kLevelNewsText = 174;

// Adds a row to a message table ("Informations" or "News") with its kind and
// text key; its key, 0 when the table refused it.
int32_t AddMessage(ZDServer& server, const char* tableName, GameColumn kind, GameColumn text, int32_t kindValue,
                   int32_t textKey) {
  Table* table = racing::GameTable(server, tableName);
  if (table == nullptr) return 0;
  const int32_t row = table->AddRow(0);
  if (row < 0) return 0;
  const int32_t key = table->RowToKey(row);
  server.Col(kind).SetInt(key, ROW_KEY, kindValue);
  server.Col(text).SetInt(key, ROW_KEY, textKey);
  return key;
}

}  // namespace

void UpdateHorseLevel(ZDServer& server, int32_t horseKey, int32_t message) {
  Join& level = server.Col(GameColumn::Chevaux_fkIDNiveauCourse);
  if (horseKey <= 0 || server.Col(GameColumn::Chevaux_Cheval_ID).GetInt(horseKey, ROW_KEY) != horseKey) return;
  Join& maxima = server.Col(GameColumn::GainsMaxGrp_GainsMax);
  const int32_t levels = maxima.GetNumRows();
  if (levels <= 0) return;
  const int32_t gains = server.Col(GameColumn::Chevaux_Gains).GetInt(horseKey, ROW_KEY);
  int32_t newLevel = levels;
  for (int32_t i = 1; i <= levels; ++i) {
    if (maxima.GetInt(i, ROW_KEY) >= gains) {
      newLevel = i;
      break;
    }
  }
  const int32_t oldLevel = level.GetInt(horseKey, ROW_KEY);
  if (newLevel == oldLevel) return;
  level.SetInt(horseKey, ROW_KEY, newLevel);
  if (message == 0 || newLevel < oldLevel) return;

  const int32_t stable = server.Col(GameColumn::Chevaux_fkIDEcurie).GetInt(horseKey, ROW_KEY);
  const int32_t playerStable = server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(1, ROW_KEY);
  if (stable == playerStable) {
    const int32_t key = AddMessage(server, "Informations", GameColumn::Informations_eType,
                                   GameColumn::Informations_fkIDformated_Text, kLevelInformationKind,
                                   kLevelInformationText);
    if (key > 0) server.Col(GameColumn::Informations_fkIDCheval).SetInt(key, ROW_KEY, horseKey);
  } else {
    const int32_t key = AddMessage(server, "News", GameColumn::News_eType, GameColumn::News_fkIDformated_Text,
                                   kLevelNewsKind, kLevelNewsText);
    if (key > 0)
      server.Col(GameColumn::News_DataString1)
          .SetString(key, ROW_KEY, server.Col(GameColumn::Chevaux_Nom).GetString(horseKey, ROW_KEY));
  }
}
