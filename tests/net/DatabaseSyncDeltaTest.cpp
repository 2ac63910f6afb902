// The images and deltas themselves: the layout on the wire, read back by an
// independent Python reader, and damaged, truncated or forged ones, which
// must be refused with a log line and change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "../core/ScratchDir.h"
#include "DatabaseSyncSupport.h"
#include "core/ChunkWriter.h"
#include "net/ComponentList.h"
#include "net/DatabaseSync.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"
#include "tests/core/TestPaths.h"

using namespace synctest;

namespace {

// A host database linked over loopback to one copy that has taken it; no
// script handler runs, the test calls the operations itself.
struct Link {
  NetManager manager;
  Database host;
  Database copy;
  LocalServer* server = nullptr;
  LocalClient* peer = nullptr;       // the copy's connection
  NetClient* serverEnd = nullptr;    // the host's end of it

  explicit Link(void (*build)(Database&) = BuildSample) {
    host.SetName("Game");
    copy.SetName("Game");
    build(host);
    host.BeginSynchronize();
    server = new LocalServer(&manager, nullptr, 0);
    server->Listen(3);
    peer = new LocalClient(&manager, nullptr, 0);
    EXPECT_TRUE(peer->Connect("", 3));
    serverEnd = static_cast<NetClient*>(server->Clients().GetAt(0));
    EXPECT_TRUE(DatabaseSync::Send(host, serverEnd, "Game", 1));
    manager.Update();
    image.assign(peer->GetRawBlock(), peer->GetRawBlock() + peer->GetRawBlockSize());
    EXPECT_TRUE(DatabaseSync::Receive(copy, peer));
    copy.BeginSynchronize();
  }

  // The delta the host's pending changes make, as it arrives at the copy.
  std::vector<uint8_t> HostDelta() {
    EXPECT_TRUE(DatabaseSync::SendSynchronization(host, nullptr));
    manager.Update();
    if (!peer->GetRawBlock()) return {};
    std::vector<uint8_t> delta(peer->GetRawBlock(), peer->GetRawBlock() + peer->GetRawBlockSize());
    peer->ReleaseRawBlock();
    return delta;
  }

  void Arrive(NetClient* at, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> record = RawBlockRecord(block);
    at->ParseStream(record.data(), static_cast<uint32_t>(record.size()));
  }

  std::vector<uint8_t> image;  // the compressed image the copy was sent
};

std::vector<uint8_t> Bytes(ChunkWriter& writer) {
  std::vector<uint8_t> out(writer.GetBuffer(), writer.GetBuffer() + writer.GetSize());
  writer.Close();
  return out;
}

// The table of the Part's example: one row modified, one added, one
// deleted; and a table where a row was only deleted, and another added and
// deleted again.
void BuildExample(Database& db) {
  Table* horses = AddTable(db, "Chevaux", 1, {{"ID", COLUMN_INT}, {"Nom", COLUMN_STRING}, {"Age", COLUMN_INT}});
  const char* names[] = {"Un", "Deux", "Trois", "Quatre"};
  for (int i = 0; i < 4; ++i) {
    int32_t row = horses->AddRow(0);
    horses->GetColumn(1)->SetString(row, names[i]);
    horses->GetColumn(2)->SetInt(row, 10 + i);
  }
  Table* stables = AddTable(db, "Ecurie", 2, {{"ID", COLUMN_INT}, {"Nom", COLUMN_STRING}});
  for (int i = 0; i < 3; ++i) stables->AddRow(0);
}

TEST(DatabaseSyncDelta, TheLayoutReadByAnIndependentReader) {
  Link link(BuildExample);
  Table& horses = *link.host.GetDatabaseTableByName("Chevaux");
  Table& stables = *link.host.GetDatabaseTableByName("Ecurie");
  horses.GetColumn(2)->SetInt(horses.KeyToRow(2), 20);
  horses.GetColumn(2)->SetInt(horses.AddRow(5), 3);
  horses.DeleteRow(3, ROW_KEY);
  stables.DeleteRow(stables.AddRow(0), ROW_INDEX);
  stables.DeleteRow(2, ROW_KEY);
  std::vector<uint8_t> delta = link.HostDelta();
  ASSERT_FALSE(delta.empty());
  ASSERT_GE(delta.size(), 4u);
  EXPECT_EQ(delta[0] & delta[1] & delta[2] & delta[3], 0xFF) << "the delta travels compressed";

  if (std::system("python3 -c pass 2>/dev/null") != 0) GTEST_SKIP() << "python3 not available";
  ScratchDir dir;
  std::string file = dir / "Synchronize.bdb";
  WriteWholeFile(file, std::string(delta.begin(), delta.end()));
  const std::string root = zdtest::SourceDir();
  std::string cmd = "python3 " + root + "/tests/net/delta_reference.py '" + file + "' ID=i Nom=s Age=i";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out,
            "tables 2\n"
            "table Chevaux\n"
            "deleted 3\n"
            "added 5\n"
            "rows 2\n"
            "columns 2\n"
            "column ID 2 5\n"
            "column Age 20 3\n"
            "table Ecurie\n"
            "deleted 2\n");
}

enum Forgery {
  kValid,
  kUnknownTable,
  kRootId,
  kUnknownChunk,
  kKeyZero,
  kNotAscending,
  kMoreRowsThanKeys,
  kKeyNotFirst,
  kTextWithoutNul,
  kTextPastTheChunk,
  kListPastTheChunk,
  kKeySentTwice,
  kKeyOutOfRange,
  kColumnsBeforeRowCount,
  kColumnTwice,
  kTableCountPastTheData,
  kBytesAfterTheValues,
};

// A plain delta for the sample's "Chevaux": delete key 6, add keys 8 and 9,
// values of keys 2 and 8 for "Nom" and "Gains_ilist"; one fault per case.
std::vector<uint8_t> Forge(Forgery f) {
  ChunkWriter w;
  w.Open("forged", 0, 1);
  w.BeginChunk(f == kRootId ? 5 : 0);
  w.BeginChunk(1);
  w.WriteInt(f == kTableCountPastTheData ? 1000 : 1);
  w.BeginChunk(16, f == kUnknownTable ? "Inconnue" : "Chevaux");
  if (f == kUnknownChunk) {
    w.BeginChunk(21);
    w.WriteU32(4);
    w.EndChunk();
  }
  w.BeginChunk(19);
  w.WriteInt(1);
  w.WriteU32(f == kKeyZero ? 0 : 6);
  w.WriteEnd();
  w.EndChunk();
  w.BeginChunk(20);
  w.WriteInt(2);
  w.WriteU32(f == kNotAscending ? 9 : 8);
  w.WriteU32(f == kNotAscending ? 8 : 9);
  w.WriteEnd();
  w.EndChunk();
  auto rowCount = [&] {
    w.BeginChunk(17);
    w.WriteU32(f == kMoreRowsThanKeys ? 3 : 2);
    w.EndChunk();
  };
  auto keys = [&] {
    w.BeginChunk(32, "ID");
    w.BeginChunk(34);
    w.WriteU32(2);
    w.WriteU32(f == kKeySentTwice ? 2 : f == kKeyOutOfRange ? 5000000 : 8);
    if (f == kBytesAfterTheValues) w.WriteU32(9);
    w.EndChunk();
    w.EndChunk();
  };
  auto names = [&] {
    w.BeginChunk(32, "Nom");
    w.BeginChunk(34);
    w.WriteU32(5);
    w.WriteBytes("Deux", 5);
    if (f == kTextWithoutNul) {
      w.WriteU32(4);
      w.WriteBytes("Huit", 4);
    } else {
      w.WriteU32(f == kTextPastTheChunk ? 1000 : 5);
      w.WriteBytes("Huit", 5);
    }
    w.EndChunk();
    w.EndChunk();
  };
  if (f != kColumnsBeforeRowCount) rowCount();
  w.BeginChunk(18);
  w.WriteInt(f == kColumnTwice ? 4 : 3);
  if (f == kKeyNotFirst) {
    names();
    keys();
  } else {
    keys();
    names();
  }
  if (f == kColumnTwice) names();
  w.BeginChunk(32, "Gains_ilist");
  w.BeginChunk(34);
  w.WriteU32(1);
  w.WriteU32(7);
  w.WriteU32(f == kListPastTheChunk ? 5000 : 2);
  w.WriteU32(8);
  w.WriteU32(9);
  w.EndChunk();
  w.EndChunk();
  w.WriteEnd();
  w.EndChunk();
  if (f == kColumnsBeforeRowCount) rowCount();
  w.EndChunk();
  w.WriteEnd();
  w.EndChunk();
  w.EndChunk();
  return Bytes(w);
}

TEST(DatabaseSyncDelta, ForgedDeltasAreRefusedAndChangeNothing) {
  Link link;
  LogCapture log;
  const std::string before = Dump(link.copy);
  for (Forgery f : {kRootId, kUnknownChunk, kKeyZero, kNotAscending, kMoreRowsThanKeys, kKeyNotFirst,
                    kTextWithoutNul, kTextPastTheChunk, kListPastTheChunk, kKeySentTwice, kKeyOutOfRange,
                    kColumnsBeforeRowCount, kColumnTwice, kTableCountPastTheData, kBytesAfterTheValues}) {
    SCOPED_TRACE(f);
    log.Clear();
    link.Arrive(link.peer, Forge(f));
    EXPECT_FALSE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
    EXPECT_NE(log.text.find("was refused, nothing was applied"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("(Synchronize.bdb) offset"), std::string::npos) << log.text;
    EXPECT_EQ(Dump(link.copy), before);
    EXPECT_EQ(link.peer->GetRawBlock(), nullptr);
  }

  // No block at all.
  log.Clear();
  EXPECT_FALSE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
  EXPECT_NE(log.text.find("no synchronisation delta has arrived"), std::string::npos);

  // A table the copy does not have is skipped with a log line.
  log.Clear();
  link.Arrive(link.peer, Forge(kUnknownTable));
  EXPECT_TRUE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
  EXPECT_NE(log.text.find("table Inconnue is not in database Game"), std::string::npos);
  EXPECT_EQ(Dump(link.copy), before);

  // The untouched forgery is taken: deletion, additions, then values, none
  // of them pending on the copy afterwards.
  link.Arrive(link.peer, Forge(kValid));
  EXPECT_TRUE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
  Table& horses = *link.copy.GetDatabaseTableByName("Chevaux");
  EXPECT_EQ(horses.KeyToRow(6), -1);
  EXPECT_STREQ(link.copy.GetStringData("Chevaux.Nom", ROW_KEY, 8), "Huit");
  EXPECT_EQ(link.copy.GetListIntData("Chevaux.Gains_ilist", ROW_KEY, 8, 1), 9);
  EXPECT_STREQ(link.copy.GetStringData("Chevaux.Nom", ROW_KEY, 2), "Deux");
  EXPECT_TRUE(horses.IsKey(9));
  EXPECT_FALSE(horses.HasChanges());
  // The same delta again changes nothing more.
  std::string after = Dump(link.copy);
  link.Arrive(link.peer, Forge(kValid));
  EXPECT_TRUE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
  EXPECT_EQ(Dump(link.copy), after);
}

TEST(DatabaseSyncDelta, TruncatedOrGarbageBlocksAreRefused) {
  Link link;
  link.host.SetIntData("Chevaux.Age", ROW_KEY, 2, 77);
  link.host.GetDatabaseTableByName("Ecurie")->DeleteRow(3, ROW_KEY);
  std::vector<uint8_t> delta = link.HostDelta();
  ASSERT_GT(delta.size(), 20u);
  const std::string before = Dump(link.copy);
  LogCapture log;

  for (size_t n = 0; n < delta.size(); ++n) {
    log.Clear();
    link.Arrive(link.peer, std::vector<uint8_t>(delta.begin(), delta.begin() + n));
    ASSERT_FALSE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer)) << n;
    ASSERT_GT(log.lines, 0);
    ASSERT_EQ(Dump(link.copy), before) << n;
  }
  // Images: a fresh database stays empty, a loaded one keeps its rows.
  for (size_t n = 0; n < link.image.size(); ++n) {
    Database fresh;
    link.Arrive(link.peer, std::vector<uint8_t>(link.image.begin(), link.image.begin() + n));
    ASSERT_FALSE(DatabaseSync::Receive(fresh, link.peer)) << n;
    ASSERT_EQ(fresh.GetNumTables(), 0);
    link.Arrive(link.peer, std::vector<uint8_t>(link.image.begin(), link.image.begin() + n));
    ASSERT_FALSE(DatabaseSync::Receive(link.copy, link.peer)) << n;
    ASSERT_EQ(Dump(link.copy), before) << n;
  }
  uint32_t s = 12345;
  for (int i = 0; i < 64; ++i) {
    std::vector<uint8_t> garbage(1 + i * 7);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>((s = s * 214013 + 2531011) >> 16);
    if (i % 2) garbage[0] = garbage[1] = garbage[2] = garbage[3] = 0xFF;  // looks compressed
    link.Arrive(link.peer, garbage);
    ASSERT_FALSE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer)) << i;
    link.Arrive(link.peer, garbage);
    ASSERT_FALSE(DatabaseSync::Receive(link.copy, link.peer)) << i;
  }
  EXPECT_EQ(Dump(link.copy), before);
  EXPECT_TRUE(link.copy.IsSynchronizing());

  // The whole delta is still taken after all that.
  link.Arrive(link.peer, delta);
  EXPECT_TRUE(DatabaseSync::ReceiveSynchronization(link.copy, link.peer));
  EXPECT_EQ(Dump(link.copy), Dump(link.host));
}

}  // namespace
