// Random jockeys: skills around the level, gains that follow from them, a
// name from the ready names or the human name parts, and a salary.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/SeasonResults.h"

namespace {

// Takes the first ready jockey name (its row is deleted) into name; false
// when none is left.
bool TakeReadyName(ZDServer& server, char* name, size_t size) {
  Join& names = server.Col(GameColumn::Jockey_Names_Name);
  TableBase* table = names.GetFirstTable();
  if (table == nullptr) return false;
  const int32_t rows = table->GetNumRows();
  for (int32_t row = 0; row < rows; ++row) {
    if (table->IsRowDeleted(table->RowToSourceRow(row))) continue;
    std::strncpy(name, names.GetString(row, ROW_INDEX), size - 1);
    name[size - 1] = 0;
    table->DeleteRow(row, ROW_INDEX);
    return true;
  }
  return false;
}

// True when a jockey other than self bears the name.
bool NameTaken(ZDServer& server, const char* name, int32_t self) {
  Join& names = server.Col(GameColumn::Jockeys_Nom);
  Join& keys = server.Col(GameColumn::Jockeys_Jockeys_ID);
  TableBase* table = names.GetFirstTable();
  if (table == nullptr) return false;
  const int32_t rows = table->GetNumRows();
  for (int32_t row = 0; row < rows; ++row) {
    if (table->IsRowDeleted(table->RowToSourceRow(row)) || keys.GetInt(row, ROW_INDEX) == self) continue;
    if (std::strcmp(names.GetString(row, ROW_INDEX), name) == 0) return true;
  }
  return false;
}

// A name no other jockey bears, so that a race list never shows one name on
// two runners: the first ready name, else a made-up one, set apart by a
// number when another jockey has it. The draws are those of the name alone,
// so the game's random sequence does not depend on who bears which name.
void ChooseJockeyName(ZDServer& server, int32_t self, char* name, size_t size) {
  if (!TakeReadyName(server, name, size)) GenerateHumanName(server, name, size);
  const std::string base = name;
  for (int32_t n = 2; NameTaken(server, name, self); ++n) std::snprintf(name, size, "%s %d", base.c_str(), n);
}

}  // namespace

int32_t CreateRandomJockey(ZDServer& server, int32_t level, int32_t givenGains, int32_t dummy) {
  TableBase* jockeys = server.Col(GameColumn::Jockeys_Jockeys_ID).GetFirstTable();
  const int32_t row = jockeys != nullptr ? jockeys->AddRow(0) : -1;
  const int32_t key = row >= 0 ? jockeys->ConvertRow(row, ROW_INDEX, ROW_KEY) : 0;
  if (key <= 0) {
    Log("CreateRandomJockey: no jockey row could be added\n");
    return 0;
  }
  if (DatabaseManager* manager = server.GetDatabaseManager()) {
    if (DatabaseObject* game = manager->GetDatabase(server.GetGameDatabase())) game->Update();
  }
  const GameRow j(server, key);
  const float low = 10.0f * static_cast<float>(level - 1) + 30.0f;
  const float high = low + 29.0f;

  char name[kHumanNameSize];
  ChooseJockeyName(server, key, name, sizeof name);
  j.SetText(GameColumn::Jockeys_Nom, name);

  j.Set(GameColumn::Jockeys_Experience, sim::Uniform(low, high));
  j.Set(GameColumn::Jockeys_Lucidite, sim::Uniform(low, high));
  j.Set(GameColumn::Jockeys_Comportement, sim::Uniform(1.0f, 99.0f));
  if (givenGains != 0) {
    const int32_t gains = sim::Draw() % 50001 + 50000;
    j.Set(GameColumn::Jockeys_GainsAnnee, gains);
    j.Set(GameColumn::Jockeys_Gains, gains);
  } else {
    // Skills below 25 (a level under 1) would take a negative number to a
    // fractional power; they earn the base only.
    const double skill = (2.0 * j.Float(GameColumn::Jockeys_Experience) + j.Int(GameColumn::Jockeys_Lucidite)) / 3.0 - 25.0;
    const double gains = (skill > 0.0 ? std::pow(skill, 3.5) : 0.0) * level + 100000.0;
    j.Set(GameColumn::Jockeys_Gains, gains);
  }
  j.Set(GameColumn::Jockeys_Renom, 50.0);
  j.Set(GameColumn::Jockeys_Salaire, SalaryFor(100.0f, j.Float(GameColumn::Jockeys_Experience)));
  if (dummy != 0) j.Set(GameColumn::Jockeys_bBidon, 1);
  return key;
}
