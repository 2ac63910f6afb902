/*
 * Tests DatabaseManager's handle tables for databases, subsets, joins and queries. Handles start
 * at 1, and dynamic query handles at 256. Capacity goes from 16 to 32 slots without moving the
 * objects already held. A freed slot comes back under a different handle, and stale or
 * out-of-range handles give null and are ignored by the deletes. Other tests check that deleting a
 * database or a subset releases what is built on it and, in a sanitizer build, that the destructor
 * frees everything left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "tests/database/DatabaseFixture.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with __SANITIZE_ADDRESS__ and Clang through __has_feature; either
// way the leak check interface is pulled in for DestructorFreesWhatIsLeft.
#define ZD_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_LEAK_CHECKER 1
#endif
#endif
#ifdef ZD_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Adding kGen1 to a handle keeps its slot bits and gives the handle that slot would carry after
// one deletion, so h + kGen1 names nothing while the slot still holds its first object.
constexpr int32_t kGen1 = 1 << DatabaseManager::kSlotBits;  // one deletion of a slot

TEST(DatabaseManagerTest, DatabaseHandlesStartAtOneAndGrowFrom16To32) {
  DatabaseManager m;
  EXPECT_EQ(m.GetDatabaseCapacity(), 0);
  std::vector<int32_t> handles;
  // The handles come back as 1 through 16; no object ever gets handle 0.
  for (int i = 0; i < 16; ++i) handles.push_back(m.CreateDatabase(("db" + std::to_string(i)).c_str()));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(handles[i], i + 1);
  EXPECT_EQ(m.GetDatabaseCapacity(), 16);
  // The pointers taken before growth must be the ones found after it, so growing from 16 to 32
  // slots neither moves nor rebuilds the objects already held.
  std::vector<DatabaseObject*> before;
  for (int32_t h : handles) before.push_back(m.GetDatabase(h));
  EXPECT_EQ(m.CreateDatabase("db16"), 17);
  EXPECT_EQ(m.GetDatabaseCapacity(), 32);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.GetDatabase(handles[i]), before[i]);
  EXPECT_EQ(m.GetNumActiveDatabases(), 17);
  EXPECT_STREQ(m.GetDatabase(17)->GetName(), "db16");
}

TEST(DatabaseManagerTest, BadHandlesGiveNull) {
  DatabaseManager m;
  int32_t h = m.CreateDatabase("a");
  // Each kind of bad handle: zero, negative, one past the capacity, slot 2 that was never filled,
  // slot 1 under the next generation, and the largest int. Lookups give null and the deletes must
  // do nothing, which the count of 1 afterwards confirms.
  for (int32_t bad : {0, -5, -1, m.GetDatabaseCapacity() + 1, 2, h + kGen1, 0x7FFFFFFF}) {
    EXPECT_EQ(m.GetDatabase(bad), nullptr) << bad;
    EXPECT_EQ(m.GetTable(bad, 0), nullptr) << bad;
    EXPECT_EQ(m.GetJoin(bad), nullptr) << bad;
    m.DeleteDatabase(bad);
    m.DeleteJoin(bad);
    m.DeleteQuery(bad);
  }
  EXPECT_EQ(m.GetNumActiveDatabases(), 1);
  // Failure values differ by kind: a join on a bad database gives 0, while a subset or a copy of
  // one gives -1, and none of them registers anything.
  EXPECT_EQ(m.CreateJoin(0, "x.y"), 0);
  EXPECT_EQ(m.CreateSubset("s", 0), -1);
  EXPECT_EQ(m.CreateDatabaseCopy("c", 9), -1);
  EXPECT_EQ(m.GetNumActiveDatabases(), 1);
}

// A freed slot is taken again, but under a handle that differs from the old
// one: the old handle keeps naming nothing.
TEST(DatabaseManagerTest, ReusedSlotsGetNewHandles) {
  DatabaseManager m;
  int32_t a = m.CreateDatabase("a");
  int32_t b = m.CreateDatabase("b");
  ASSERT_EQ(a, 1);
  m.DeleteDatabase(a);
  EXPECT_EQ(m.GetDatabase(a), nullptr);
  int32_t c = m.CreateDatabase("c");
  EXPECT_EQ(c & DatabaseManager::kSlotMask, 1);  // the same slot
  EXPECT_NE(c, a);
  EXPECT_EQ(m.GetDatabase(a), nullptr);
  EXPECT_STREQ(m.GetDatabase(c)->GetName(), "c");
  m.DeleteDatabase(a);  // stale: c stays
  EXPECT_NE(m.GetDatabase(c), nullptr);
  // Reusing slot 1 kept the capacity at 16 instead of growing it.
  EXPECT_EQ(m.GetDatabaseCapacity(), 16);
  EXPECT_EQ(m.FindDatabase("c"), c);
  // FindDatabaseHandle maps an object pointer back to its current handle.
  EXPECT_EQ(m.FindDatabaseHandle(m.GetDatabase(b)), b);
}

TEST(DatabaseManagerTest, KindsAndFindByName) {
  DatabaseManager m;
  int32_t d1 = m.CreateDatabase("same");
  int32_t d2 = m.CreateDatabase("same");
  // BuildSettingsDatabase renames the database to Local DB, so the next line gives it back the
  // shared name.
  BuildSettingsDatabase(*m.AsDatabase(d1));
  m.GetDatabase(d1)->SetName("same");
  int32_t s = m.CreateSubset("sub", d1);
  ASSERT_GT(s, 0);
  // Two databases share the name and the lookup returns d1, the first one created. Matching is
  // exact: a different case or an empty name gives -1.
  EXPECT_EQ(m.FindDatabase("same"), d1);
  EXPECT_EQ(m.FindDatabase("sub"), s);
  EXPECT_EQ(m.FindDatabase("Same"), -1);
  EXPECT_EQ(m.FindDatabase(""), -1);
  // AsDatabase and AsSubset give null for the other kind. The table getters follow suit:
  // GetDatabaseTable works only on a database, and GetTableSubset only on a subset once it has
  // selected a table.
  EXPECT_EQ(m.AsDatabase(s), nullptr);
  EXPECT_EQ(m.AsSubset(d1), nullptr);
  EXPECT_NE(m.AsSubset(s), nullptr);
  EXPECT_NE(m.GetDatabaseTable(d1, 0), nullptr);
  EXPECT_EQ(m.GetTableSubset(d1, 0), nullptr);
  m.AsSubset(s)->SelectTable("Options");
  EXPECT_NE(m.GetTableSubset(s, 0), nullptr);
  EXPECT_EQ(m.GetDatabaseTable(s, 0), nullptr);
  // The copy has the source's three tables and their values: Options row 0 still has ConfigVideo
  // 32.
  int32_t copy = m.CreateDatabaseCopy("copy", d1);
  EXPECT_EQ(m.AsDatabase(copy)->GetNumTables(), 3);
  EXPECT_EQ(m.AsDatabase(copy)->GetIntData("Options.ConfigVideo", 0, 0), 32);
  (void)d2;
}

TEST(DatabaseManagerTest, JoinsByHandleAndDescription) {
  DatabaseManager m;
  int32_t d1 = m.CreateDatabase("one");
  int32_t d2 = m.CreateDatabase("two");
  BuildSettingsDatabase(*m.AsDatabase(d1));
  BuildSettingsDatabase(*m.AsDatabase(d2));
  const char* path = "Options.fkIDVideoMode.VideoMode.Value";
  // Join handles start at 1 like database handles. FindJoin matches the description and the
  // database together, so the same path on d2, or on handle 0, finds nothing until a join is made
  // there.
  int32_t j1 = m.CreateJoin(d1, path);
  EXPECT_EQ(j1, 1);
  EXPECT_EQ(m.FindJoin(path, d1), j1);
  EXPECT_EQ(m.FindJoin(path, d2), 0);
  EXPECT_EQ(m.FindJoin(path, 0), 0);
  int32_t j2 = m.CreateJoin(d2, path);
  EXPECT_EQ(j2, 2);
  EXPECT_EQ(m.FindJoin(path, d2), j2);
  // Options row 0 has fkIDVideoMode 6. VideoMode key 6 is its second row, whose Value is 640 + 160
  // = 800.
  EXPECT_EQ(m.GetJoin(j1)->GetInt(0, ROW_INDEX), 800);
  // The hint goes back to the freed slot; the old handle stays dead.
  m.DeleteJoin(j1);
  EXPECT_EQ(m.GetJoin(j1), nullptr);
  int32_t j3 = m.CreateJoin(d1, "Options.ConfigVideo");
  EXPECT_EQ(j3 & DatabaseManager::kSlotMask, 1);
  EXPECT_NE(j3, j1);
  EXPECT_EQ(m.GetJoin(j1), nullptr);
  // Options row 1 holds ConfigVideo 16.
  EXPECT_EQ(m.GetJoin(j3)->GetInt(1, ROW_INDEX), 16);
  // 16 slots, then 16 more.
  for (int i = 0; i < 15; ++i) m.CreateJoin(d1, "Options.ConfigVideo");
  EXPECT_EQ(m.GetJoinCapacity(), 32);
  EXPECT_EQ(m.GetNumActiveJoins(), 17);
}

TEST(DatabaseManagerTest, DynamicAndFixedQueries) {
  DatabaseManager m;
  int32_t d = m.CreateDatabase("d");
  BuildSettingsDatabase(*m.AsDatabase(d));
  int32_t s = m.CreateSubset("s", d);
  // A query needs a subset, so on a plain database it gives -1. Dynamic query handles start at
  // 256, above the fixed slots that SetNumQuery makes.
  EXPECT_EQ(m.CreateQuery(d), -1);
  int32_t q0 = m.CreateQuery(s), q1 = m.CreateQuery(s), q2 = m.CreateQuery(s);
  EXPECT_EQ(q0, 256);
  EXPECT_EQ(q1, 257);
  EXPECT_EQ(q2, 258);
  m.DeleteQuery(q0);
  EXPECT_EQ(m.GetQuery(q0), nullptr);
  EXPECT_NE(m.GetQuery(q1), nullptr);
  EXPECT_NE(m.GetQuery(q2), nullptr);
  int32_t q3 = m.CreateQuery(s);
  EXPECT_EQ(q3 & DatabaseManager::kSlotMask, 256);
  EXPECT_NE(q3, q0);
  EXPECT_EQ(m.GetQuery(q0), nullptr);
  EXPECT_EQ(m.GetQuery(q3)->GetSubset(), m.AsSubset(s));

  // SetNumQuery makes fixed slots 0 to 39, addressed by their number. They start empty, and
  // SetQuery fills one only with a subset handle and only below the slot count.
  m.SetNumQuery(40);
  EXPECT_EQ(m.GetQuery(5), nullptr);
  m.SetQuery(5, d);  // not a subset
  EXPECT_EQ(m.GetQuery(5), nullptr);
  m.SetQuery(5, s);
  Query* first = m.GetQuery(5);
  ASSERT_NE(first, nullptr);
  m.SetQuery(40, s);  // past the slots
  EXPECT_EQ(m.GetQuery(40), nullptr);
  // The count never shrinks (asking for 10 leaves 40) and is capped at 256, where the dynamic
  // handles begin.
  m.SetNumQuery(10);
  EXPECT_EQ(m.GetNumQuery(), 40);
  m.SetNumQuery(300);
  EXPECT_EQ(m.GetNumQuery(), 256);
  m.SetQuery(5, s);  // replaces the query of slot 5
  EXPECT_NE(m.GetQuery(5), nullptr);
  // 260 names dynamic slot 4, which is empty.
  EXPECT_EQ(m.GetQuery(260), nullptr);
  EXPECT_EQ(m.GetQuery(-1), nullptr);
}

// Deleting a database takes its subsets (and theirs), their joins and
// queries with it; objects of other databases stay.
TEST(DatabaseManagerTest, DeletingADatabaseReleasesWhatIsBuiltOnIt) {
  DatabaseManager m;
  // Fixed slots 0 to 7 let the SetQuery calls below attach queries to s and to keep.
  m.SetNumQuery(8);
  int32_t d = m.CreateDatabase("d");
  int32_t other = m.CreateDatabase("other");
  BuildSettingsDatabase(*m.AsDatabase(d));
  BuildSettingsDatabase(*m.AsDatabase(other));
  int32_t s = m.CreateSubset("s", d);
  int32_t ss = m.CreateSubset("ss", s);
  int32_t keep = m.CreateSubset("keep", other);
  m.AsSubset(s)->SelectTable("Options");
  m.AsSubset(ss)->SelectTable("Options");
  int32_t jd = m.CreateJoin(d, "Options.ConfigVideo");
  int32_t js = m.CreateJoin(s, "Options.ConfigVideo");
  int32_t jss = m.CreateJoin(ss, "Options.ID");
  int32_t jo = m.CreateJoin(other, "Options.ConfigVideo");
  int32_t qs = m.CreateQuery(s);
  int32_t qss = m.CreateQuery(ss);
  int32_t qk = m.CreateQuery(keep);
  m.SetQuery(1, s);
  m.SetQuery(2, keep);
  m.GetQuery(qs)->SelectTable("Options");
  m.GetQuery(qs)->SelectWhereIntEqual("Options.ConfigVideo", 32);
  // There are five databases: d and other, plus the subsets s, ss and keep.
  ASSERT_EQ(m.GetNumActiveDatabases(), 5);

  // Only other and keep remain, so the count falls from 5 to 2; the fixed query in slot 2 survives
  // because it was set on keep.
  m.DeleteDatabase(d);
  for (int32_t h : {d, s, ss}) EXPECT_EQ(m.GetDatabase(h), nullptr) << h;
  for (int32_t h : {jd, js, jss}) EXPECT_EQ(m.GetJoin(h), nullptr) << h;
  EXPECT_EQ(m.GetQuery(qs), nullptr);
  EXPECT_EQ(m.GetQuery(qss), nullptr);
  EXPECT_EQ(m.GetQuery(1), nullptr);
  EXPECT_EQ(m.GetNumActiveDatabases(), 2);
  EXPECT_NE(m.GetDatabase(keep), nullptr);
  EXPECT_NE(m.GetQuery(qk), nullptr);
  EXPECT_NE(m.GetQuery(2), nullptr);
  // The join on other still reads that database's Options row 0.
  EXPECT_EQ(m.GetJoin(jo)->GetInt(0, ROW_INDEX), 32);
  // New objects reuse the slots under new handles.
  int32_t again = m.CreateDatabase("again");
  EXPECT_NE(again, d);
  EXPECT_EQ(m.GetDatabase(d), nullptr);
}

TEST(DatabaseManagerTest, DeletingASubsetLeavesItsSource) {
  DatabaseManager m;
  int32_t d = m.CreateDatabase("d");
  BuildSettingsDatabase(*m.AsDatabase(d));
  int32_t s = m.CreateSubset("s", d);
  int32_t jd = m.CreateJoin(d, "Options.ConfigVideo");
  int32_t js = m.CreateJoin(s, "Options.ConfigVideo");
  int32_t q = m.CreateQuery(s);
  // DeleteDatabase also takes a subset handle. It removes only the subset and what is built on it,
  // so d and its join remain and d alone is counted.
  m.DeleteDatabase(s);
  EXPECT_EQ(m.GetJoin(js), nullptr);
  EXPECT_EQ(m.GetQuery(q), nullptr);
  EXPECT_NE(m.GetJoin(jd), nullptr);
  EXPECT_NE(m.AsDatabase(d), nullptr);
  EXPECT_EQ(m.GetNumActiveDatabases(), 1);
}

// Objects left registered are destroyed with the manager: once it is gone
// the leak checker finds nothing unreachable.
TEST(DatabaseManagerTest, DestructorFreesWhatIsLeft) {
#ifndef ZD_LEAK_CHECKER
  // Without the leak checker, nothing here could observe whether the destructor freed anything.
  GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#else
  // A chain of three subsets, a join, a dynamic query and a fixed query are left registered on
  // purpose for the destructor to free.
  auto m = std::make_unique<DatabaseManager>();
  m->SetNumQuery(4);
  int32_t d = m->CreateDatabase("d");
  BuildSettingsDatabase(*m->AsDatabase(d));
  int32_t s = m->CreateSubset("s", d);
  int32_t s2 = m->CreateSubset("s2", s);
  m->CreateSubset("s3", s2);
  const int32_t join = m->CreateJoin(s, "Options.ConfigVideo");
  const int32_t query = m->CreateQuery(s2);
  m->SetQuery(0, s);
  ASSERT_NE(m->GetJoin(join), nullptr);
  ASSERT_NE(m->GetQuery(query), nullptr);
  ASSERT_NE(m->GetQuery(0), nullptr);
  // Destroying the manager must free them all. The recoverable check reports the leaks found so
  // far without ending the process, and returns 0 when there are none.
  m.reset();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "objects of the manager were not freed";
#endif
}

}  // namespace
