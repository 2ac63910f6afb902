// Names of generated horses and people, made of parts from the game database.
#include <cstring>

#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/GameRow.h"
#include "game/Generators.h"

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

}  // namespace

void GenerateHorseName(ZDServer& server, int32_t horse) {
  const GameRow h(server, horse);
  const int32_t language = LocalLanguage(server);
  const float firstListChance = language == 1 ? 0.7f : (language == 3 ? 0.3f : 0.5f);
  const int32_t list = sim::Fraction() < firstListChance ? 1 : 0;
  // The parts filter excludes the other sex's parts: 0 for a male horse.
  const int32_t female = h.Int(GameColumn::Chevaux_fkIDSexe) != 1 ? 1 : 0;
  server.FilterNameParts(female, list, 1);
  const char* first = RandomPart(server);
  if (first == nullptr) {
    Log("GenerateHorseName: no first name part for horse %d (list %d)\n", horse, list);
    return;
  }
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
  h.SetText(GameColumn::Chevaux_Nom, name);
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
