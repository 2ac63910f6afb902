#pragma once
// What the stable-management tests share: the race fixture's bound sample
// database, with the player's stable, staff, buildings and messages emptied
// and refilled by each test, and short reads of the message tables.
#include <string>
#include <vector>

#include "tests/game/RaceFixture.h"

class StableFixture : public RaceFixture {
protected:
  // Empties the tables a stable test fills itself.
  void EmptyStable() {
    for (const char* name : {"Chevaux", "Personnel_Int", "Batiments", "Batiments_DB", "Planning", "Informations",
                             "News", "Annonces", "Agenda", "Planning_Proprio"})
      Empty(name);
    Add("Planning_Proprio", 1);
    Add("Planning_Proprio", 2);
  }

  // A horse of that stable (not boarded, not a ghost) with the cells given.
  void AddHorse(int32_t key, int32_t stableKey, Cells cells = {}) {
    Add("Chevaux", key, {{"fkIDEcurie", stableKey}, {"fkIDVente_Type", 4}});
    Set("Chevaux", key, cells);
  }

  // The live rows of a message table, as "text:kind:DataString1".
  std::vector<std::string> Messages(const char* tableName, const char* textColumn, const char* kindColumn) {
    std::vector<std::string> out;
    Table& t = table(tableName);
    for (int32_t r = 0; r < t.GetNumRows(); ++r) {
      if (t.IsRowDeleted(r)) continue;
      const int32_t key = t.RowToKey(r);
      out.push_back(std::to_string(Int(tableName, key, textColumn)) + ":" +
                    std::to_string(Int(tableName, key, kindColumn)) + ":" + Text(tableName, key, "DataString1"));
    }
    return out;
  }
  std::vector<std::string> Informations() { return Messages("Informations", "fkIDformated_Text", "eType"); }
  std::vector<std::string> News() { return Messages("News", "fkIDformated_Text", "eType"); }
};
