#pragma once
// What the stable-management tests share: the race fixture's bound sample
// database, with the player's stable, staff, buildings and messages emptied
// and refilled by each test, and short reads of the message tables.
#include <string>
#include <vector>

#include "tests/database/DatabaseFixture.h"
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

  // A "Local DB" whose local string of key k (1 to 2000) reads "L<k>" and
  // formatted string "F<k>", except for the texts given; the server rebinds
  // with the language "English".
  void UseTexts(std::initializer_list<std::pair<int32_t, const char*>> formatted = {}) {
    const int32_t local = rig_->databases.CreateDatabase("Local DB");
    Database& strings = *rig_->databases.AsDatabase(local);
    Table* f = AddTestTable(strings, "Formated_Strings", 1, {{"English", COLUMN_STRING}});
    Table* l = AddTestTable(strings, "Local_Strings", 2, {{"English", COLUMN_STRING}});
    for (int32_t k = 1; k <= 2000; ++k) {
      f->GetColumn(1)->SetString(f->AddRow(k), ("F" + std::to_string(k)).c_str());
      l->GetColumn(1)->SetString(l->AddRow(k), ("L" + std::to_string(k)).c_str());
    }
    for (const auto& [key, text] : formatted) f->GetColumn(1)->SetString(f->KeyToRow(key), text);
    ASSERT_TRUE(server().SetLanguage("English"));
    server().Create_C_Joins(db_);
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
