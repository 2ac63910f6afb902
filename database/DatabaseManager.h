#pragma once
// The owner of every database object of one handle space: databases and
// subsets, joins and queries, each handed out as an int handle that scripts
// and engine code keep and turn back into objects with the typed lookups.
// Several managers may live side by side, each with its own handles.
//
// Handles:
//   database or subset  slot + 1            (1, 2, 3 ...; -1 from a search)
//   join                slot + 1            (0 names no join)
//   fixed query         slot (0 .. n - 1)
//   dynamic query       256 + slot          (-1 from a failed creation)
// In bits 16..30 a handle also carries the generation of its slot: a slot
// starts at generation 0, so the objects of a fresh slot get exactly the
// numbers above, and each deletion advances the slot's generation. A slot
// that is freed is reused by the next creation, but under a different
// handle, so a handle kept after its object was deleted never reaches the
// slot's next occupant: it resolves to nothing. Fixed query slots are named
// by their index and have no generation (a slot's query is replaced in
// place by SetQuery).
//
// Deleting a database object also deletes every subset that views it
// (directly or through other subsets), every join built on any of them and
// every query over any of those subsets, so no handle is left naming an
// object that points into freed tables.
//
// Every lookup of a bad handle (out of range, empty slot, stale generation,
// wrong kind) gives null; deletions of a bad handle do nothing.
#include <cstdint>
#include <vector>

class Database;
class DatabaseObject;
class Join;
class MemoryBlock;
class NetManager;
class Query;
class Subset;
class TableBase;
class Table;
class TableSubset;

class DatabaseManager {
public:
  // First handle of the dynamic queries; lower handles name fixed slots.
  static constexpr int32_t kDynamicQueryBase = 256;
  // Bits of a handle that hold its slot number; the generation sits above.
  static constexpr int32_t kSlotBits = 16;
  static constexpr int32_t kSlotMask = (1 << kSlotBits) - 1;
  static constexpr int32_t kGenerationMask = 0x7FFF;
  // Most slots of each list (the slot number must fit its 16 bits).
  static constexpr int32_t kMaxDatabaseSlots = kSlotMask;
  static constexpr int32_t kMaxJoinSlots = kSlotMask;
  static constexpr int32_t kMaxDynamicQuerySlots = kSlotMask + 1 - kDynamicQueryBase;
  static constexpr int32_t kMaxFixedQuerySlots = kDynamicQueryBase;

  explicit DatabaseManager(NetManager* netManager = nullptr);
  // Deletes every object still registered.
  ~DatabaseManager();
  DatabaseManager(const DatabaseManager&) = delete;
  DatabaseManager& operator=(const DatabaseManager&) = delete;

  NetManager* GetNetManager() const { return netManager_; }
  // The memory block the databases and subsets allocate their storage from.
  MemoryBlock* Pool() const { return pool_; }

  // Grows the fixed query slots to n (at most 256); fewer changes nothing.
  void SetNumQuery(int32_t n);
  int32_t GetNumQuery() const { return static_cast<int32_t>(fixedQueries_.size()); }

  // --- databases and subsets ---
  // A new empty database named name; -1 (logged) when the list is full.
  int32_t CreateDatabase(const char* name);
  // A new database holding a copy of the object of sourceHandle (a subset
  // copies what it selects); -1 (logged) when the source names nothing.
  int32_t CreateDatabaseCopy(const char* name, int32_t sourceHandle);
  // A new subset of the object of sourceHandle; -1 (logged) when the source
  // names nothing.
  int32_t CreateSubset(const char* name, int32_t sourceHandle);
  // Deletes the object and everything built on it (see above).
  void DeleteDatabase(int32_t handle);
  // The lowest handle whose object is named exactly name; -1 when none.
  int32_t FindDatabase(const char* name) const;
  // The handle under which object is registered; -1 when it is not.
  int32_t FindDatabaseHandle(const DatabaseObject* object) const;
  int32_t GetNumActiveDatabases() const { return databaseCount_; }
  DatabaseObject* GetDatabase(int32_t handle) const;
  Database* AsDatabase(int32_t handle) const;
  Subset* AsSubset(int32_t handle) const;
  TableBase* GetTable(int32_t handle, int32_t i) const;
  Table* GetDatabaseTable(int32_t handle, int32_t i) const;
  TableSubset* GetTableSubset(int32_t handle, int32_t i) const;
  // Slots of the database list (grows 16, 32, 64 ...; never shrinks).
  int32_t GetDatabaseCapacity() const { return static_cast<int32_t>(databases_.size()); }

  // --- joins ---
  // A new join over the object of databaseHandle built from the dotted path
  // (a path that names nothing still makes a join, one that reaches no
  // cell); 0 when the handle names nothing or the list is full.
  int32_t CreateJoin(int32_t databaseHandle, const char* path);
  void DeleteJoin(int32_t handle);
  // The lowest join handle built on the object of databaseHandle whose
  // description equals path exactly; 0 when none.
  int32_t FindJoin(const char* path, int32_t databaseHandle) const;
  Join* GetJoin(int32_t handle) const;
  int32_t GetJoinCapacity() const { return static_cast<int32_t>(joins_.size()); }
  int32_t GetNumActiveJoins() const;

  // --- queries ---
  // A new query over the subset of subsetHandle in a dynamic slot: 256 +
  // slot; -1 when the handle names no subset or the list is full.
  int32_t CreateQuery(int32_t subsetHandle);
  void DeleteQuery(int32_t handle);
  // Puts a new query over the subset into fixed slot slot, destroying the
  // one that was there; nothing when the slot or the subset is bad.
  void SetQuery(int32_t slot, int32_t subsetHandle);
  // Below 256 a fixed slot, from 256 a dynamic query.
  Query* GetQuery(int32_t handle) const;
  int32_t GetNumActiveQueries() const { return queryCount_; }

  // Deletes the joins built on object and the queries over it or over a
  // subset of it, as when the object's tables are about to be replaced.
  void ReleaseDependents(const DatabaseObject* object);

private:
  // One slot of a list: its object (null when empty) and the generation its
  // current or next object's handle carries.
  template <class T>
  struct Slot {
    T* object = nullptr;
    int32_t generation = 0;
  };

  static int32_t MakeHandle(int32_t base, int32_t generation) {
    return ((generation & kGenerationMask) << kSlotBits) | base;
  }
  // The slot a database-list handle names, -1 when none is live under it.
  int32_t DatabaseSlot(int32_t handle) const;
  int32_t JoinSlot(int32_t handle) const;
  int32_t DynamicQuerySlot(int32_t handle) const;
  // A free slot of the database list (growing it), -1 when full.
  int32_t TakeDatabaseSlot();
  int32_t RegisterDatabase(DatabaseObject* object, const char* name);
  void FreeDatabaseSlot(int32_t slot);
  void FreeJoinSlot(int32_t slot);
  void FreeDynamicQuerySlot(int32_t slot);

  NetManager* netManager_;
  MemoryBlock* pool_;
  std::vector<Slot<DatabaseObject>> databases_;
  int32_t databaseCount_ = 0;
  std::vector<Slot<Join>> joins_;
  int32_t joinHint_ = 0;  // lowest empty join slot, or the capacity
  std::vector<Slot<Query>> dynamicQueries_;
  int32_t queryCount_ = 0;
  std::vector<Query*> fixedQueries_;
};
