// The application state machine: events queued between two reads are
// applied in posting order, the last one deciding.
#include <gtest/gtest.h>

#include <vector>

#include "app/AppState.h"

namespace {

enum Post { kRace, kMenus, kQuit };

void Queue(AppState& s, Post p) {
  switch (p) {
    case kRace: s.QueueRace(); break;
    case kMenus: s.QueueMenus(); break;
    case kQuit: s.QueueQuit(); break;
  }
}

TEST(AppStateTest, TheFirstReadGivesTheMenus) {
  AppState s(nullptr);
  EXPECT_EQ(s.state, AppState::kNone);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.Get(), AppState::kMenus);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.Get(), AppState::kMenus);  // nothing queued: unchanged
}

TEST(AppStateTest, TheLastEventBetweenTwoReadsDecides) {
  struct Case {
    std::vector<Post> posted;
    int32_t expected;
  };
  const Case cases[] = {
      {{kRace}, AppState::kRace},
      {{kRace, kMenus}, AppState::kMenus},  // "ForceStopRace" after "ConnectWorldRace"
      {{kMenus, kRace}, AppState::kRace},
      {{kQuit}, AppState::kQuit},
      {{kQuit, kRace}, AppState::kRace},  // quit is final only because the loop ends
      {{kRace, kRace, kQuit}, AppState::kQuit},
      {{}, AppState::kMenus},
  };
  for (const Case& c : cases) {
    AppState s(nullptr);
    s.Get();
    for (Post p : c.posted) Queue(s, p);
    EXPECT_EQ(s.Get(), c.expected) << c.posted.size() << " events";
    EXPECT_EQ(s.count, 0);
  }
}

TEST(AppStateTest, AFullQueueKeepsTheNewestEvents) {
  AppState s(nullptr);
  s.Get();
  for (int i = 0; i < AppState::kQueueCapacity; ++i) s.QueueRace();
  s.QueueQuit();  // the 17th
  EXPECT_EQ(s.count, AppState::kQueueCapacity);
  EXPECT_EQ(s.Get(), AppState::kQuit);
  for (int i = 0; i < 40; ++i) s.QueueMenus();
  s.QueueRace();
  EXPECT_EQ(s.count, AppState::kQueueCapacity);
  EXPECT_EQ(s.Get(), AppState::kRace);
}

}  // namespace
