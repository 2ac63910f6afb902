// Binding the game server's column accessors to a game database.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "database/TableBase.h"
#include "game/ZDServer.h"

namespace {

constexpr const char* kLocalDatabaseName = "Local DB";
// Prefixes of the string table paths; SetLanguage appends the language name to each.
constexpr const char* kFormattedPrefix = "Formated_Strings.";
constexpr const char* kLocalPrefix = "Local_Strings.";

// Index into the bound-object lists: 0 the game database, 1 + k subset k.
int32_t TargetIndex(BindTarget on) { return static_cast<int32_t>(on) + 1; }

// True when the database object has the table and column of a
// "Table.Column" path.
bool HasColumn(DatabaseObject& object, const char* path) {
  // Only the first dot separates table from column; a path without one, or with a table name of
  // 128 bytes or more, counts as missing.
  const char* dot = std::strchr(path, '.');
  if (dot == nullptr) return false;
  char table[128];
  const size_t n = static_cast<size_t>(dot - path);
  if (n >= sizeof table) return false;
  std::memcpy(table, path, n);
  table[n] = '\0';
  TableBase* t = object.GetTableByName(table);
  return t != nullptr && t->GetColumnIndex(dot + 1) >= 0;
}

}  // namespace

DatabaseObject* ZDServer::BindTargetObject(int32_t target) const {
  // Target 0 is the game database, and target k is subset k - 1; a handle of 0 or a handle the
  // manager no longer knows gives null.
  if (databases_ == nullptr || target < 0 || target > kWorkingSubsetCount) return nullptr;
  const int32_t handle = target == 0 ? gameDatabase_ : subsets_[target - 1].handle;
  return handle != 0 ? databases_->GetDatabase(handle) : nullptr;
}

bool ZDServer::TargetAlive(int32_t target) const {
  // A target stays alive while the manager still returns the very object stored at binding, so a
  // deleted or replaced database makes its accessors unreachable.
  return databases_ != nullptr && boundObjects_[target] != nullptr &&
         databases_->GetDatabase(boundHandles_[target]) == boundObjects_[target];
}

Join* ZDServer::NewJoin(DatabaseObject* object, const char* path) {
  // Accessors live in the server's block allocator and are built in place, so FreeJoin has to call
  // the destructor before it returns the memory.
  void* p = block_.Alloc(sizeof(Join));
  if (p == nullptr) {
    Log("Create_C_Joins: no memory for the accessor of \"%s\"\n", path);
    return nullptr;
  }
  return new (p) Join(object, path);
}

// The pointer is taken by reference and nulled, so releasing the same slot twice does nothing.
void ZDServer::FreeJoin(Join*& join) {
  if (join == nullptr) return;
  join->~Join();
  block_.Free(join);
  join = nullptr;
}

void ZDServer::Create_C_Joins(int32_t gameDatabase) {
  // Earlier accessors and subsets are freed first. joinsBound_ is set even when binding stops
  // early, so the next release still frees what was made.
  ReleaseJoins();
  joinsBound_ = 1;
  gameDatabase_ = gameDatabase;
  missingColumns_ = 0;
  if (databases_ == nullptr) {
    Log("Create_C_Joins: the server has no database manager\n");
    return;
  }
  const int32_t local = databases_->FindDatabase(kLocalDatabaseName);
  // Without a local database this stays 0, and the string accessors are not created.
  localDatabase_ = local > 0 ? local : 0;

  DatabaseObject* game = databases_->GetDatabase(gameDatabase);
  if (game == nullptr) {
    // A handle from a script that names nothing: every accessor stays
    // unbound and reaches no cell.
    Log("Create_C_Joins: handle %d names no database; the game columns reach nothing\n", gameDatabase);
    return;
  }
  // Subsets are created before the bound-object table is filled, because targets 1 and above need
  // their handles.
  CreateWorkingSubsets();
  for (int32_t t = 0; t <= kWorkingSubsetCount; ++t) {
    boundObjects_[t] = BindTargetObject(t);
    boundHandles_[t] = t == 0 ? gameDatabase_ : subsets_[t - 1].handle;
  }

  for (int32_t i = 0; i < kGameColumnCount; ++i) {
    const GameColumnInfo& info = GetGameColumnInfo(static_cast<GameColumn>(i));
    DatabaseObject* object = boundObjects_[TargetIndex(info.on)];
    if (object == nullptr) continue;  // its subset could not be made
    columns_[i] = NewJoin(object, info.path);
    // Counts accessors whose path does not resolve; an accessor that failed to allocate stays null
    // and is not counted.
    if (columns_[i] != nullptr && !columns_[i]->IsValid()) ++missingColumns_;
  }
  for (int32_t i = 0; i < kCityColumnCount; ++i) {
    char path[32];
    // City column paths come from a format with numbers starting at 1.
    std::snprintf(path, sizeof path, kCityColumnFormat, i + 1);
    cities_[i] = NewJoin(game, path);
    if (cities_[i] != nullptr && !cities_[i]->IsValid()) ++missingColumns_;
  }
  if (localDatabase_ > 0) {
    boundLocal_ = databases_->GetDatabase(localDatabase_);
    // The current language paths are used, so a later SetLanguage affects these accessors only at
    // the next binding.
    formattedStrings_ = NewJoin(boundLocal_, formattedPath_);
    localStrings_ = NewJoin(boundLocal_, localPath_);
  }
  CheckSchema(game);
  if (missingColumns_ > 0)
    Log("Create_C_Joins: %d game columns are missing from database \"%s\"; their accessors reach nothing\n",
        missingColumns_, game->GetName());
}

// The columns the filters name without an accessor of their own.
void ZDServer::CheckSchema(DatabaseObject* game) {
  // The list ends with a null entry.
  for (int32_t i = 0; kFilterOnlyColumns[i] != nullptr; ++i) {
    if (HasColumn(*game, kFilterOnlyColumns[i])) continue;
    Log("Create_C_Joins: the game database has no column \"%s\", which a filter needs\n", kFilterOnlyColumns[i]);
    ++missingColumns_;
  }
}

void ZDServer::ReleaseJoins() {
  // The runner order is dropped on every call, even when nothing is bound.
  runnerOrder_.Drop();
  if (joinsBound_ == 0) return;
  for (Join*& join : columns_) FreeJoin(join);
  for (Join*& join : cities_) FreeJoin(join);
  FreeJoin(formattedStrings_);
  FreeJoin(localStrings_);
  FreeJoin(lateBookmaker4);
  FreeJoin(lateBookmaker5);
  FreeJoin(lateBookmaker6);
  for (WorkingSubsetRecord& record : subsets_) {
    // Subset databases are deleted from the manager, while the game and local databases are only
    // unbound.
    if (record.handle != 0 && databases_ != nullptr) databases_->DeleteDatabase(record.handle);
    record.handle = 0;
    record.table = nullptr;
  }
  for (int32_t t = 0; t <= kWorkingSubsetCount; ++t) {
    boundObjects_[t] = nullptr;
    boundHandles_[t] = 0;
  }
  boundLocal_ = nullptr;
}

Join& ZDServer::Col(GameColumn column) {
  const int32_t i = static_cast<int32_t>(column);
  // An index out of range, an accessor never made, or a stale target all return the shared unbound
  // accessor instead of null.
  if (i < 0 || i >= kGameColumnCount || columns_[i] == nullptr) return unbound_;
  if (!TargetAlive(TargetIndex(GetGameColumnInfo(column).on))) return unbound_;
  return *columns_[i];
}

Join& ZDServer::CityColumn(int32_t i) {
  if (i < 1 || i > kCityColumnCount || cities_[i - 1] == nullptr || !TargetAlive(0)) return unbound_;
  return *cities_[i - 1];
}

Join* ZDServer::FormattedStrings() {
  if (formattedStrings_ == nullptr) return nullptr;
  // Null means the accessor was never made; a local database replaced since binding gives the
  // unbound accessor.
  return databases_->GetDatabase(localDatabase_) == boundLocal_ ? formattedStrings_ : &unbound_;
}

Join* ZDServer::LocalStrings() {
  if (localStrings_ == nullptr) return nullptr;
  return databases_->GetDatabase(localDatabase_) == boundLocal_ ? localStrings_ : &unbound_;
}

bool ZDServer::SetLanguage(const char* language) {
  if (language == nullptr) language = "";
  const size_t longest = std::strlen(kFormattedPrefix) + std::strlen(language);
  // The test uses the formatted prefix; on failure both paths keep their previous language.
  if (longest >= static_cast<size_t>(kLanguagePathSize)) {
    Log("SetLanguage: the language name \"%.32s...\" is too long; the language stays \"%s\"\n", language,
        formattedPath_);
    return false;
  }
  std::snprintf(formattedPath_, sizeof formattedPath_, "%s%s", kFormattedPrefix, language);
  std::snprintf(localPath_, sizeof localPath_, "%s%s", kLocalPrefix, language);
  return true;
}

int32_t ZDServer::BoundAccessorCount() const {
  int32_t n = 0;
  // Counts the accessors that were allocated, including those whose column is missing; the late
  // bookmaker accessors are not included.
  for (const Join* join : columns_) n += join != nullptr;
  for (const Join* join : cities_) n += join != nullptr;
  n += formattedStrings_ != nullptr;
  n += localStrings_ != nullptr;
  return n;
}
