// Lookups of the game database shared by the race-meeting code.
#include "game/RaceDraws.h"

#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/ZDServer.h"

namespace racing {

// Null when the server has no database manager; otherwise the manager resolves the server's game
// database to its object.
DatabaseObject* GameDatabase(ZDServer& server) {
  DatabaseManager* manager = server.GetDatabaseManager();
  return manager != nullptr ? manager->GetDatabase(server.GetGameDatabase()) : nullptr;
}

Table* GameTable(ZDServer& server, const char* name) {
  DatabaseManager* manager = server.GetDatabaseManager();
  // Null from AsDatabase also gives a null table, so the name is looked up only in a real
  // database.
  Database* game = manager != nullptr ? manager->AsDatabase(server.GetGameDatabase()) : nullptr;
  return game != nullptr ? game->GetDatabaseTableByName(name) : nullptr;
}

}  // namespace racing
