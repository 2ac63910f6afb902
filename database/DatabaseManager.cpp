/*
 * Keeps databases, subsets, joins and queries in slot lists and hands out int handles that pack a
 * slot number with the slot's generation; each lookup decodes the handle and refuses it when the
 * slot is empty or its generation has moved on. The database and dynamic query lists double from
 * 16 and scan for the first empty slot while the live count is below capacity; the join list grows
 * by 16 and keeps the lowest empty slot in joinHint_. Deleting a database gathers the subsets
 * built on it, at any depth, and deletes them viewer first, releasing the joins and queries that
 * reach into each before its object goes. Fixed queries sit in a separate list named by index,
 * outside the generation scheme.
 */
#include "database/DatabaseManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "database/Database.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"

DatabaseManager::DatabaseManager(NetManager* netManager)
    : netManager_(netManager), pool_(new MemoryBlock(MEMBLOCK_SYSTEM, 0x3000000, "Database")) {}

DatabaseManager::~DatabaseManager() {
  // Queries go first, as they point into subsets that are deleted below.
  for (Query*& q : fixedQueries_) {
    delete q;
    q = nullptr;
  }
  for (size_t i = 0; i < dynamicQueries_.size(); ++i) FreeDynamicQuerySlot(static_cast<int32_t>(i));
  for (size_t i = 0; i < joins_.size(); ++i) FreeJoinSlot(static_cast<int32_t>(i));
  // Through DeleteDatabase, so that every subset goes before its source.
  for (size_t i = 0; i < databases_.size(); ++i) {
    if (databases_[i].object)
      DeleteDatabase(MakeHandle(static_cast<int32_t>(i) + 1, databases_[i].generation));
  }
  // The pool goes last, after every object that allocated from it.
  delete pool_;
}

void DatabaseManager::SetNumQuery(int32_t n) {
  // Handles from 256 up name dynamic queries, so more fixed slots could never be reached.
  if (n > kMaxFixedQuerySlots) {
    Log("DatabaseManager: %d fixed query slots asked for, %d kept (higher numbers name dynamic queries)\n", n,
        kMaxFixedQuerySlots);
    n = kMaxFixedQuerySlots;
  }
  // A smaller n leaves the list as it is.
  if (n > static_cast<int32_t>(fixedQueries_.size())) fixedQueries_.resize(static_cast<size_t>(n), nullptr);
}

// ---------------------------------------------------------------------------
// Handle decoding

int32_t DatabaseManager::DatabaseSlot(int32_t handle) const {
  // Handle 196611 is (3 << 16) | 3: slot bits 3 give slot 2, and bits 16 up give generation 3.
  if (handle <= 0) return -1;
  const int32_t slot = (handle & kSlotMask) - 1;
  if (slot < 0 || slot >= static_cast<int32_t>(databases_.size())) return -1;
  const Slot<DatabaseObject>& s = databases_[static_cast<size_t>(slot)];
  // A handle kept from an earlier occupant carries an older generation and is refused here.
  if (!s.object || (handle >> kSlotBits) != s.generation) return -1;
  return slot;
}

int32_t DatabaseManager::JoinSlot(int32_t handle) const {
  if (handle <= 0) return -1;
  const int32_t slot = (handle & kSlotMask) - 1;
  if (slot < 0 || slot >= static_cast<int32_t>(joins_.size())) return -1;
  const Slot<Join>& s = joins_[static_cast<size_t>(slot)];
  if (!s.object || (handle >> kSlotBits) != s.generation) return -1;
  return slot;
}

int32_t DatabaseManager::DynamicQuerySlot(int32_t handle) const {
  // Handle 65797 is (1 << 16) | 261: slot bits 261 less 256 give slot 5, generation 1.
  if (handle < kDynamicQueryBase) return -1;
  const int32_t slot = (handle & kSlotMask) - kDynamicQueryBase;
  if (slot < 0 || slot >= static_cast<int32_t>(dynamicQueries_.size())) return -1;
  const Slot<Query>& s = dynamicQueries_[static_cast<size_t>(slot)];
  if (!s.object || (handle >> kSlotBits) != s.generation) return -1;
  return slot;
}

// ---------------------------------------------------------------------------
// Databases and subsets

int32_t DatabaseManager::TakeDatabaseSlot() {
  const int32_t capacity = static_cast<int32_t>(databases_.size());
  // A count equal to capacity means every slot is taken, so only growth can give one.
  if (databaseCount_ == capacity) {
    if (capacity >= kMaxDatabaseSlots) {
      Log("DatabaseManager: %d databases and subsets are live, no more can be made\n", databaseCount_);
      return -1;
    }
    // Capacity goes 0, 16, 32, 64 ..., capped at 65535 slots.
    const int32_t grown = std::min(std::max(capacity * 2, 16), kMaxDatabaseSlots);
    databases_.resize(static_cast<size_t>(grown));
    // The first of the new slots is the old capacity.
    return capacity;
  }
  for (int32_t i = 0; i < capacity; ++i)
    if (!databases_[static_cast<size_t>(i)].object) return i;
  return -1;  // not reached: the count says a slot is empty
}

int32_t DatabaseManager::RegisterDatabase(DatabaseObject* object, const char* name) {
  const int32_t slot = TakeDatabaseSlot();
  if (slot < 0) {
    // The object is owned from here on, even when it cannot be registered.
    delete object;
    return -1;
  }
  Slot<DatabaseObject>& s = databases_[static_cast<size_t>(slot)];
  s.object = object;
  object->SetName(name ? name : "");
  ++databaseCount_;
  return MakeHandle(slot + 1, s.generation);
}

void DatabaseManager::FreeDatabaseSlot(int32_t slot) {
  Slot<DatabaseObject>& s = databases_[static_cast<size_t>(slot)];
  if (!s.object) return;
  s.object = nullptr;
  // The generation wraps at 0x7FFF back to 0, which keeps bit 31 of a handle clear and handles
  // positive.
  s.generation = (s.generation + 1) & kGenerationMask;
  --databaseCount_;
}

int32_t DatabaseManager::CreateDatabase(const char* name) {
  return RegisterDatabase(new Database(pool_), name);
}

int32_t DatabaseManager::CreateDatabaseCopy(const char* name, int32_t sourceHandle) {
  DatabaseObject* source = GetDatabase(sourceHandle);
  if (!source) {
    Log("DatabaseManager: no database %d to copy into \"%s\"\n", sourceHandle, name ? name : "");
    return -1;
  }
  auto* copy = new Database(pool_);
  // A partial copy is still registered, after the log line.
  if (!copy->CopyFrom(*source))
    Log("DatabaseManager: the copy \"%s\" of database %d is incomplete\n", name ? name : "", sourceHandle);
  return RegisterDatabase(copy, name);
}

int32_t DatabaseManager::CreateSubset(const char* name, int32_t sourceHandle) {
  DatabaseObject* source = GetDatabase(sourceHandle);
  if (!source) {
    Log("DatabaseManager: no database %d to make the subset \"%s\" of\n", sourceHandle, name ? name : "");
    return -1;
  }
  return RegisterDatabase(new Subset(pool_, source), name);
}

void DatabaseManager::DeleteDatabase(int32_t handle) {
  const int32_t first = DatabaseSlot(handle);
  if (first < 0) return;
  // The object and every subset that views it, directly or through other
  // subsets: a subset comes after its source in this list.
  std::vector<int32_t> doomed{first};
  // With B a subset of A and C a subset of B, deleting A gathers A, B, C in that order.
  for (size_t i = 0; i < doomed.size(); ++i) {
    const DatabaseObject* source = databases_[static_cast<size_t>(doomed[i])].object;
    for (size_t s = 0; s < databases_.size(); ++s) {
      DatabaseObject* o = databases_[s].object;
      if (!o || o->GetKind() != DatabaseObject::kKindSubset) continue;
      if (static_cast<Subset*>(o)->GetSource() != source) continue;
      // The check keeps a slot from being listed twice.
      if (std::find(doomed.begin(), doomed.end(), static_cast<int32_t>(s)) == doomed.end())
        doomed.push_back(static_cast<int32_t>(s));
    }
  }
  // Viewers first, each after the joins and queries that point into it.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    DatabaseObject* object = databases_[static_cast<size_t>(*it)].object;
    // Joins and queries go before the object, while what they point into still exists.
    ReleaseDependents(object);
    FreeDatabaseSlot(*it);
    delete object;
  }
}

int32_t DatabaseManager::FindDatabase(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < databases_.size(); ++i) {
    const DatabaseObject* o = databases_[i].object;
    if (!o) continue;
    const char* own = o->GetName();
    // Objects with an empty name never match.
    if (own && own[0] && std::strcmp(own, name) == 0)
      return MakeHandle(static_cast<int32_t>(i) + 1, databases_[i].generation);
  }
  return -1;
}

int32_t DatabaseManager::FindDatabaseHandle(const DatabaseObject* object) const {
  if (!object) return -1;
  for (size_t i = 0; i < databases_.size(); ++i)
    if (databases_[i].object == object) return MakeHandle(static_cast<int32_t>(i) + 1, databases_[i].generation);
  return -1;
}

DatabaseObject* DatabaseManager::GetDatabase(int32_t handle) const {
  const int32_t slot = DatabaseSlot(handle);
  return slot < 0 ? nullptr : databases_[static_cast<size_t>(slot)].object;
}

Database* DatabaseManager::AsDatabase(int32_t handle) const {
  DatabaseObject* o = GetDatabase(handle);
  // The kind is checked before the static_cast; the wrong kind gives null.
  return o && o->GetKind() == DatabaseObject::kKindDatabase ? static_cast<Database*>(o) : nullptr;
}

Subset* DatabaseManager::AsSubset(int32_t handle) const {
  DatabaseObject* o = GetDatabase(handle);
  return o && o->GetKind() == DatabaseObject::kKindSubset ? static_cast<Subset*>(o) : nullptr;
}

TableBase* DatabaseManager::GetTable(int32_t handle, int32_t i) const {
  DatabaseObject* o = GetDatabase(handle);
  return o ? o->GetTable(i) : nullptr;
}

Table* DatabaseManager::GetDatabaseTable(int32_t handle, int32_t i) const {
  Database* d = AsDatabase(handle);
  return d ? d->GetDatabaseTable(i) : nullptr;
}

TableSubset* DatabaseManager::GetTableSubset(int32_t handle, int32_t i) const {
  Subset* s = AsSubset(handle);
  return s ? s->GetTableSubset(i) : nullptr;
}

// ---------------------------------------------------------------------------
// Joins

int32_t DatabaseManager::CreateJoin(int32_t databaseHandle, const char* path) {
  DatabaseObject* database = GetDatabase(databaseHandle);
  if (!database) return 0;
  const int32_t capacity = static_cast<int32_t>(joins_.size());
  // A hint equal to the capacity means no slot is empty.
  if (joinHint_ >= capacity) {
    if (capacity >= kMaxJoinSlots) {
      Log("DatabaseManager: %d joins are live, no more can be made\n", capacity);
      return 0;
    }
    joins_.resize(static_cast<size_t>(std::min(capacity + 16, kMaxJoinSlots)));
  }
  const int32_t slot = joinHint_;
  Slot<Join>& s = joins_[static_cast<size_t>(slot)];
  s.object = new Join(database, path ? path : "");
  const int32_t handle = MakeHandle(slot + 1, s.generation);
  // The hint moves on to the next empty slot, or the capacity.
  while (joinHint_ < static_cast<int32_t>(joins_.size()) && joins_[static_cast<size_t>(joinHint_)].object)
    ++joinHint_;
  return handle;
}

void DatabaseManager::FreeJoinSlot(int32_t slot) {
  Slot<Join>& s = joins_[static_cast<size_t>(slot)];
  if (!s.object) return;
  delete s.object;
  s.object = nullptr;
  s.generation = (s.generation + 1) & kGenerationMask;
  // A freed slot below the hint becomes the lowest empty one.
  if (slot < joinHint_) joinHint_ = slot;
}

void DatabaseManager::DeleteJoin(int32_t handle) {
  const int32_t slot = JoinSlot(handle);
  if (slot >= 0) FreeJoinSlot(slot);
}

int32_t DatabaseManager::FindJoin(const char* path, int32_t databaseHandle) const {
  const DatabaseObject* database = GetDatabase(databaseHandle);
  if (!database || !path) return 0;
  for (size_t i = 0; i < joins_.size(); ++i) {
    const Join* j = joins_[i].object;
    if (j && j->GetDatabase() == database && std::strcmp(j->GetDesc(), path) == 0)
      return MakeHandle(static_cast<int32_t>(i) + 1, joins_[i].generation);
  }
  return 0;
}

Join* DatabaseManager::GetJoin(int32_t handle) const {
  const int32_t slot = JoinSlot(handle);
  return slot < 0 ? nullptr : joins_[static_cast<size_t>(slot)].object;
}

int32_t DatabaseManager::GetNumActiveJoins() const {
  int32_t n = 0;
  for (const Slot<Join>& s : joins_) n += s.object ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------
// Queries

int32_t DatabaseManager::CreateQuery(int32_t subsetHandle) {
  Subset* subset = AsSubset(subsetHandle);
  if (!subset) return -1;
  const int32_t capacity = static_cast<int32_t>(dynamicQueries_.size());
  int32_t slot = -1;
  // As with databases: grow when full, otherwise take the first empty slot.
  if (queryCount_ == capacity) {
    if (capacity >= kMaxDynamicQuerySlots) {
      Log("DatabaseManager: %d queries are live, no more can be made\n", queryCount_);
      return -1;
    }
    dynamicQueries_.resize(static_cast<size_t>(std::min(std::max(capacity * 2, 16), kMaxDynamicQuerySlots)));
    slot = capacity;
  } else {
    for (int32_t i = 0; i < capacity && slot < 0; ++i)
      if (!dynamicQueries_[static_cast<size_t>(i)].object) slot = i;
    if (slot < 0) return -1;
  }
  Slot<Query>& s = dynamicQueries_[static_cast<size_t>(slot)];
  s.object = new Query(subset);
  ++queryCount_;
  // Slot 5 at generation 0 gives handle 261.
  return MakeHandle(kDynamicQueryBase + slot, s.generation);
}

void DatabaseManager::FreeDynamicQuerySlot(int32_t slot) {
  Slot<Query>& s = dynamicQueries_[static_cast<size_t>(slot)];
  if (!s.object) return;
  delete s.object;
  s.object = nullptr;
  s.generation = (s.generation + 1) & kGenerationMask;
  --queryCount_;
}

void DatabaseManager::DeleteQuery(int32_t handle) {
  const int32_t slot = DynamicQuerySlot(handle);
  if (slot >= 0) FreeDynamicQuerySlot(slot);
}

void DatabaseManager::SetQuery(int32_t slot, int32_t subsetHandle) {
  if (slot < 0 || slot >= static_cast<int32_t>(fixedQueries_.size())) return;
  Subset* subset = AsSubset(subsetHandle);
  if (!subset) return;
  Query*& q = fixedQueries_[static_cast<size_t>(slot)];
  // Deleting null does nothing, so an empty slot is simply filled.
  delete q;
  q = new Query(subset);
}

Query* DatabaseManager::GetQuery(int32_t handle) const {
  // A handle from 0 to 255 is an index into the fixed slots, with no generation; one past the list
  // gives null.
  if (handle >= 0 && handle < kDynamicQueryBase)
    return handle < static_cast<int32_t>(fixedQueries_.size()) ? fixedQueries_[static_cast<size_t>(handle)]
                                                                : nullptr;
  // Negative handles fall through here and are refused by DynamicQuerySlot.
  const int32_t slot = DynamicQuerySlot(handle);
  return slot < 0 ? nullptr : dynamicQueries_[static_cast<size_t>(slot)].object;
}

// ---------------------------------------------------------------------------
// Dependents

void DatabaseManager::ReleaseDependents(const DatabaseObject* object) {
  if (!object) return;
  for (size_t i = 0; i < joins_.size(); ++i)
    if (joins_[i].object && joins_[i].object->GetDatabase() == object) FreeJoinSlot(static_cast<int32_t>(i));
  // A query reads its subset's views and joins built on the subset's source.
  auto usesObject = [object](const Query* q) {
    const Subset* subset = q->GetSubset();
    return subset == object || (subset && subset->GetSource() == object);
  };
  for (size_t i = 0; i < dynamicQueries_.size(); ++i)
    if (dynamicQueries_[i].object && usesObject(dynamicQueries_[i].object))
      FreeDynamicQuerySlot(static_cast<int32_t>(i));
  for (Query*& q : fixedQueries_) {
    if (q && usesObject(q)) {
      delete q;
      q = nullptr;
    }
  }
}
