// Names of generated horses and people, made of parts from the game database.
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/Log.h"
#include "database/Database.h"
#include "database/CellRef.h"
#include "database/DatabaseManager.h"
#include "database/Table.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/StableData.h"

namespace {

// The language of "Options.fkIDLanguage" in "Local DB"; 2 when there is no
// such database, table or row.
int32_t LocalLanguage(ZDServer& server) {
  DatabaseManager* manager = server.GetDatabaseManager();
  if (manager == nullptr || server.GetLocalDatabase() <= 0) return 2;
  DatabaseObject* local = manager->GetDatabase(server.GetLocalDatabase());
  if (local == nullptr) return 2;
  TableBase* options = local->GetTableByName("Options");
  if (options == nullptr || options->GetNumRows() <= 0 || options->GetColumnIndex("fkIDLanguage") < 0) return 2;
  return local->GetIntData("Options.fkIDLanguage", ROW_INDEX, 0);
}

// Appends text to the zero-terminated name held in size bytes; what does not
// fit is cut.
void Append(char* name, size_t size, const char* text) {
  size_t used = std::strlen(name);
  while (*text != 0 && used + 1 < size) name[used++] = *text++;
  name[used] = 0;
}

// A random name part of the current selection; null when there is none.
const char* RandomPart(ZDServer& server) {
  Join& parts = server.Col(GameColumn::Gen_NomChevaux_Nom);
  const int32_t count = parts.GetNumRows();
  if (count <= 0) return nullptr;
  return parts.GetString(sim::Draw() % count, ROW_INDEX);
}

// A drawn name is drawn again at most this many times while a living horse
// has it; past that it is told apart by a number, at most this many.
constexpr int32_t kNameDraws = 32;
constexpr int32_t kNameNumbers = 10000;

// The names of the living horses ("bFantome" 0 or 1: not retired, not gone)
// other than horse, from the whole "Chevaux" table whatever the horse filter.
std::unordered_set<std::string> LivingNames(ZDServer& server, int32_t horse) {
  std::unordered_set<std::string> names;
  Table* table = stable::SourceTable(server, GameColumn::Chevaux_Nom);
  if (table == nullptr) return names;
  const int32_t nameColumn = table->GetColumnIndex("Nom");
  const int32_t ghostColumn = table->GetColumnIndex("bFantome");
  if (nameColumn < 0) return names;
  for (int32_t row = 0; row < table->GetNumRows(); ++row) {
    if (table->IsRowDeleted(row) || table->RowToKey(row) == horse) continue;
    CellRef cell;
    if (ghostColumn >= 0) {
      table->GetCellFromIndex(ghostColumn, row, cell);
      if (cell.GetInt() > 1) continue;
    }
    table->GetCellFromIndex(nameColumn, row, cell);
    const char* name = cell.GetString();
    if (name != nullptr && *name != 0) names.insert(name);
  }
  return names;
}

// One name drawn from the parts of the list and sex: a first part and, three
// times in four, a second; empty when the list has no first part.
std::string DrawName(ZDServer& server, int32_t female, int32_t list) {
  server.FilterNameParts(female, list, 1);
  const char* first = RandomPart(server);
  if (first == nullptr) return std::string();
  char name[kHorseNameSize] = {};
  Append(name, sizeof name, first);
  if (sim::Fraction() > 0.25f) {
    server.FilterNameParts(female, list, 2);
    const char* second = RandomPart(server);
    if (second != nullptr) {
      Append(name, sizeof name, " ");
      Append(name, sizeof name, second);
    }
  }
  return name;
}

}  // namespace

void GenerateHorseName(ZDServer& server, int32_t horse) {
  const GameRow h(server, horse);
  const int32_t language = LocalLanguage(server);
  const float firstListChance = language == 1 ? 0.7f : (language == 3 ? 0.3f : 0.5f);
  const int32_t list = sim::Fraction() < firstListChance ? 1 : 0;
  // The parts filter excludes the other sex's parts: 0 for a male horse.
  const int32_t female = h.Int(GameColumn::Chevaux_fkIDSexe) != 1 ? 1 : 0;
  std::string name = DrawName(server, female, list);
  if (name.empty()) {
    Log("GenerateHorseName: no first name part for horse %d (list %d)\n", horse, list);
    return;
  }
  // Two living horses never share a name: a name in use is drawn again, a
  // bounded number of times (the parts may allow few names), and one still
  // in use then gets the first free number after it.
  const std::unordered_set<std::string> living = LivingNames(server, horse);
  for (int32_t draw = 1; draw < kNameDraws && living.count(name) != 0; ++draw) name = DrawName(server, female, list);
  if (living.count(name) != 0) {
    const std::string base = name.substr(0, kHorseNameSize - 8);
    for (int32_t number = 2; number < kNameNumbers && living.count(name) != 0; ++number)
      name = base + " " + std::to_string(number);
  }
  h.SetText(GameColumn::Chevaux_Nom, name.c_str());
}

void GenerateHumanName(ZDServer& server, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = 0;
  const int32_t firstKey = sim::Draw() % 99 + 1;
  Append(out, size, server.Col(GameColumn::Gen_NomHumain_Prenom).GetString(firstKey, ROW_KEY));
  Append(out, size, " ");
  const int32_t lastKey = sim::Draw() % 99 + 1;
  Append(out, size, server.Col(GameColumn::Gen_NomHumain_Nom).GetString(lastKey, ROW_KEY));
}
