// Race level of a horse from its gains.
#include "game/HorseLevel.h"

#include "game/GameMessages.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kLevelInformationText = 173;
constexpr int32_t kLevelNewsKind = 3;
constexpr int32_t kLevelNewsText = 174;

}  // namespace

void UpdateHorseLevel(ZDServer& server, int32_t horseKey, int32_t message) {
  Join& level = server.Col(GameColumn::Chevaux_fkIDNiveauCourse);
  // A non-positive key, or a key whose row holds another id (no horse of that key), returns before
  // anything is read or written.
  if (horseKey <= 0 || server.Col(GameColumn::Chevaux_Cheval_ID).GetInt(horseKey, ROW_KEY) != horseKey) return;
  Join& maxima = server.Col(GameColumn::GainsMaxGrp_GainsMax);
  const int32_t levels = maxima.GetNumRows();
  if (levels <= 0) return;
  const int32_t gains = server.Col(GameColumn::Chevaux_Gains).GetInt(horseKey, ROW_KEY);
  // Gains above every maximum keep this default, the last level.
  int32_t newLevel = levels;
  // Rows are read by key 1 to the row count, so the keys must run from 1 without gaps. Example:
  // maxima 1000, 5000 and 20000 with gains 6000 give level 3 at i = 3; gains of 30000 match no row
  // and keep level 3.
  for (int32_t i = 1; i <= levels; ++i) {
    if (maxima.GetInt(i, ROW_KEY) >= gains) {
      newLevel = i;
      break;
    }
  }
  const int32_t oldLevel = level.GetInt(horseKey, ROW_KEY);
  if (newLevel == oldLevel) return;
  level.SetInt(horseKey, ROW_KEY, newLevel);
  // The new level is stored in every case, but only a rise with message set is announced; a fall
  // stays silent.
  if (message == 0 || newLevel < oldLevel) return;

  const int32_t stable = server.Col(GameColumn::Chevaux_fkIDEcurie).GetInt(horseKey, ROW_KEY);
  // The player's stable is taken from the player row of key 1.
  const int32_t playerStable = server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(1, ROW_KEY);
  if (stable == playerStable) {
    const int32_t row = AddInformation(server, kInfoHorses, kLevelInformationText);
    if (row >= 0) server.Col(GameColumn::Informations_fkIDCheval).SetInt(row, ROW_INDEX, horseKey);
  } else {
    const int32_t row = AddNews(server, kLevelNewsKind, kLevelNewsText);
    if (row >= 0)
      server.Col(GameColumn::News_DataString1)
          .SetString(row, ROW_INDEX, server.Col(GameColumn::Chevaux_Nom).GetString(horseKey, ROW_KEY));
  }
}
