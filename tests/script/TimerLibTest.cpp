/*
 * Tests the timer table and its script natives against a manual clock. Timers are created for a
 * GUI component that the fixture registers in the handle registry. The test advances the clock and
 * calls Tick, and each firing reaches the fixture's component message handler. That handler
 * records the component, the message text, the timer handle and the clock time. TimerLibTest
 * installs the clock, the handler and the component in SetUp and undoes them in reverse order in
 * TearDown. TimerNativesTest adds a native harness whose timer natives are bound to a 16-slot
 * table, and ZoneForTest pins the local zone for the date natives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CalendarTime.h"
#include "core/HandleRegistry.h"
#include "platform/Clock.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"
#include "script/TimerLib.h"
#include "NativeHarness.h"
#include "ValuePoolFixture.h"

namespace {

// One recorded message: the target component, the message text, the timer handle and the clock
// reading when the handler ran.
struct Posted {
  uint32_t component;
  std::string name;
  int32_t handle;
  uint32_t at;
};

// Records every message and stands for live GUI components in the handle
// registry; a test may give it an action to run inside the handler.
class TimerLibTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    clock_.Install();
    // The fixture passes itself as the context; Record casts it back to reach posted_ and clock_.
    SetComponentMessageHandler(&TimerLibTest::Record, this);
    // componentObject_ only gives the registry a live address; the handle is what timers target.
    component_ = Handles().Register(&componentObject_, HandleKind::GuiComponent);
  }
  void TearDown() override {
    SetComponentMessageHandler(nullptr, nullptr);
    Handles().Release(component_);
    clock_.Uninstall();
    ValuePoolFixture::TearDown();
  }

  // A timer message carries two arguments, the text and the timer handle. onPost_ runs after the
  // entry is stored, so an action that touches the timers sees this firing already counted.
  static int Record(uint32_t component, ScriptArgList& message, MessageOrigin, void* context) {
    auto* self = static_cast<TimerLibTest*>(context);
    EXPECT_EQ(message.Count(), 2);
    self->posted_.push_back(
        {component, message.At(0)->Text(), message.At(1)->Int(), self->clock_.Now()});
    if (self->onPost_) self->onPost_(message.At(1)->Int());
    return 0;
  }

  // Advances the clock by step and ticks, count times.
  void TickEvery(TimerLib& timers, uint32_t step, int count) {
    for (int i = 0; i < count; ++i) {
      clock_.Advance(step);
      timers.Tick();
    }
  }

  std::vector<uint32_t> FiredAt() const {
    std::vector<uint32_t> at;
    for (const Posted& p : posted_) at.push_back(p.at);
    return at;
  }

  // Starts at 10000 ms, so a firing 1200 ms after creation is recorded as 11200.
  platform::ManualClock clock_{10000};
  int componentObject_ = 0;
  uint32_t component_ = 0;
  std::vector<Posted> posted_;
  std::function<void(int32_t)> onPost_;
};

TEST_F(TimerLibTest, RepeatingTimerMeasuresItsPeriodFromTheTickThatFired) {
  TimerLib timers(16);
  int32_t h = timers.Create(1000.0f, component_, 1);
  ASSERT_GT(h, 0);
  // With a 1000 ms period it fires at 1200, and the next firing is due at 2200, counted from that
  // tick. It fires again at 2400, so 3000 does not fire.
  TickEvery(timers, 600, 5);  // 600, 1200, 1800, 2400, 3000 ms after creation
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(FiredAt(), (std::vector<uint32_t>{11200, 12400}));
  for (const Posted& p : posted_) {
    EXPECT_EQ(p.component, component_);
    EXPECT_EQ(p.name, "Timer");
    EXPECT_EQ(p.handle, h);
  }
}

TEST_F(TimerLibTest, OneShotFiresOnceAfterItsPeriodAndFreesItsSlot) {
  TimerLib timers(1);
  int32_t h = timers.Create(100.0f, component_, 0);
  // At exactly 100 ms the period has not been exceeded; the next millisecond makes it fire.
  clock_.Advance(100);  // not more than the period yet
  timers.Tick();
  EXPECT_TRUE(posted_.empty());
  clock_.Advance(1);
  timers.Tick();
  ASSERT_EQ(posted_.size(), 1u);
  // A one-shot timer gives its slot back after firing, so the later ticks post nothing.
  EXPECT_EQ(timers.ActiveCount(), 0);
  TickEvery(timers, 500, 2);
  EXPECT_EQ(posted_.size(), 1u);
  // The slot serves the next timer; the old handle names nothing.
  int32_t next = timers.Create(100.0f, component_, 0);
  ASSERT_GT(next, 0);
  // In a table of one slot the new timer reuses the slot but gets a different handle, so
  // destroying the old handle leaves the new timer active.
  EXPECT_NE(next, h);
  timers.Destroy(h);
  EXPECT_EQ(timers.ActiveCount(), 1);
}

TEST_F(TimerLibTest, ZeroPeriodFiresWheneverTimeHasPassed) {
  TimerLib timers(4);
  timers.Create(0.0f, component_, 1);
  // A zero period still needs the clock to move: each 1 ms step fires once, and a tick with no
  // advance fires nothing.
  timers.Tick();  // no time passed
  EXPECT_TRUE(posted_.empty());
  TickEvery(timers, 1, 3);
  EXPECT_EQ(posted_.size(), 3u);
  timers.Tick();
  EXPECT_EQ(posted_.size(), 3u);
}

TEST_F(TimerLibTest, SlotsRunOutAndDestroyIsIdempotent) {
  TimerLib timers(16);
  std::vector<int32_t> handles;
  for (int i = 0; i < 16; ++i) handles.push_back(timers.Create(50.0f, component_, 1));
  for (int32_t h : handles) EXPECT_GT(h, 0);
  // With all 16 slots taken, Create returns -1.
  EXPECT_EQ(timers.Create(50.0f, component_, 1), -1);
  EXPECT_EQ(timers.ActiveCount(), 16);
  timers.Destroy(handles[3]);
  timers.Destroy(handles[3]);
  // Handles 0 and -1, and a second destroy of the same handle, change nothing: the count drops by
  // one only.
  timers.Destroy(0);
  timers.Destroy(-1);
  EXPECT_EQ(timers.ActiveCount(), 15);
  // 60 ms exceeds the 50 ms period, so each of the 15 remaining timers fires once.
  TickEvery(timers, 60, 1);
  EXPECT_EQ(posted_.size(), 15u);
  // Another table's handle is not this table's to destroy.
  TimerLib other(4);
  int32_t foreign = other.Create(50.0f, component_, 1);
  timers.Destroy(foreign);
  EXPECT_EQ(other.ActiveCount(), 1);
}

TEST_F(TimerLibTest, TimerOfADeletedComponentPostsNothingAndIsDropped) {
  TimerLib timers(4);
  int dying = 0;
  uint32_t gone = Handles().Register(&dying, HandleKind::GuiComponent);
  int32_t orphan = timers.Create(100.0f, gone, 1);
  int32_t live = timers.Create(100.0f, component_, 1);
  // A timer with component 0 is dropped like the orphan: only the live timer stays active.
  timers.Create(100.0f, 0, 1);  // no component at all
  Handles().Release(gone);
  NativeLog log;
  // Each 150 ms step exceeds 100 ms, so the live timer posts twice.
  TickEvery(timers, 150, 2);
  ASSERT_EQ(posted_.size(), 2u);
  for (const Posted& p : posted_) EXPECT_EQ(p.handle, live);
  EXPECT_EQ(timers.ActiveCount(), 1);
  EXPECT_NE(log.text.find("no longer exists"), std::string::npos);
  timers.Destroy(orphan);  // stale: nothing happens
  EXPECT_EQ(timers.ActiveCount(), 1);
}

TEST_F(TimerLibTest, HandlerMayDestroyAndRecreateTimers) {
  TimerLib timers(2);
  int32_t first = timers.Create(100.0f, component_, 1);
  int32_t second = timers.Create(100.0f, component_, 1);
  int32_t replacement = 0;
  // The table of two is full, so the replacement can only take the slot just freed by destroying
  // first. Destroying second inside the handler keeps the same Tick from firing it.
  onPost_ = [&](int32_t handle) {
    if (handle == first) {
      timers.Destroy(first);
      replacement = timers.Create(100.0f, component_, 0);
      timers.Destroy(second);
    }
  };
  clock_.Advance(150);
  timers.Tick();
  // The first fired; the second was destroyed before its turn.
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_GT(replacement, 0);
  EXPECT_EQ(timers.ActiveCount(), 1);
  onPost_ = nullptr;
  // The replacement is a one-shot, so it fires once and frees its slot.
  clock_.Advance(150);
  timers.Tick();
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[1].handle, replacement);
  EXPECT_EQ(timers.ActiveCount(), 0);
}

TEST_F(TimerLibTest, NothingActiveReturnsAtOnce) {
  // A table with no slots refuses every Create with -1, and its Tick posts nothing.
  TimerLib timers(0);
  EXPECT_EQ(timers.Create(10.0f, component_, 1), -1);
  timers.Tick();
  EXPECT_TRUE(posted_.empty());
}

// Fixes the local zone for a test.
struct ZoneForTest {
  std::string saved;
  bool had;
  // Saves any TZ value, sets the new zone and calls tzset so local-time conversions use it. The
  // destructor restores the saved value, or unsets TZ if there was none.
  explicit ZoneForTest(const char* zone) {
    const char* old = std::getenv("TZ");
    had = old != nullptr;
    if (had) saved = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (had)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

class TimerNativesTest : public TimerLibTest {
protected:
  void SetUp() override {
    TimerLibTest::SetUp();
    natives_.Declare({"CreateTimer2", "DestroyTimer", "GetPerformanceTimer", "TimeGetTimeInS",
                      "GetLocalTime", "GetSystemTime", "GetYearFromTime", "GetMonthFromTime",
                      "GetYDayFromTime", "GetMDayFromTime", "GetWDayFromTime", "GetHourFromTime",
                      "GetMinFromTime", "GetSecFromTime", "GetLocalMDayFromTime",
                      "GetLocalMonthFromTime", "GetLocalYearFromTime", "GetLocalHourFromTime",
                      "GetLocalMinFromTime", "MakeTime"});
    // Made once the fixture's block mode is in force, freed before it ends.
    lib_ = std::make_unique<TimerLib>(16);
    RegisterTimerNatives(natives_.Vm(), *lib_);
  }
  void TearDown() override {
    lib_.reset();
    TimerLibTest::TearDown();
  }
  std::unique_ptr<TimerLib> lib_;
  TimerLib& Timers() { return *lib_; }
  NativeHarness natives_;
};

TEST_F(TimerNativesTest, TimersThroughTheNatives) {
  ScriptValue component;
  // The component arrives here as an object handle; the creates below pass it as a plain int, and
  // both forms are accepted.
  component.SetObjectHandle(component_);  // a component held in an object variable
  ScriptValue h = natives_.Call("CreateTimer2", {FloatValue(1000.0f), component, IntValue(1)});
  ASSERT_EQ(h.Type(), SVT_INT);
  // Ticks at 600 and 1200 ms: only the second exceeds the 1000 ms period.
  TickEvery(Timers(), 600, 2);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].handle, h.Int());
  // DestroyTimer returns 0 even for a handle already destroyed.
  EXPECT_EQ(natives_.CallInt("DestroyTimer", {h}), 0);
  EXPECT_EQ(natives_.CallInt("DestroyTimer", {h}), 0);
  EXPECT_EQ(Timers().ActiveCount(), 0);
  // The destroy freed the slot, so all 16 slots can be filled again and the 17th create gets -1.
  for (int i = 0; i < 16; ++i)
    EXPECT_GT(natives_.CallInt("CreateTimer2", {FloatValue(5.0f), IntValue(component_), IntValue(0)}), 0);
  EXPECT_EQ(natives_.CallInt("CreateTimer2", {FloatValue(5.0f), IntValue(component_), IntValue(0)}), -1);
}

TEST_F(TimerNativesTest, ClocksAndDates) {
  clock_.Set(12345);
  // A clock of 12345 ms reads as 12.345 seconds.
  EXPECT_FLOAT_EQ(natives_.CallFloat("GetPerformanceTimer", {}), 12.345f);
  EXPECT_FLOAT_EQ(natives_.CallFloat("TimeGetTimeInS", {}), 12.345f);

  // A fixed now source makes both natives return its value; clearing it goes back to real time,
  // where the two natives still agree.
  CalendarTime::SetNowSource([](void*) -> int32_t { return 1054209600; }, nullptr);
  EXPECT_EQ(natives_.CallInt("GetLocalTime", {}), 1054209600);
  EXPECT_EQ(natives_.CallInt("GetSystemTime", {}), 1054209600);
  CalendarTime::SetNowSource(nullptr, nullptr);
  EXPECT_EQ(natives_.CallInt("GetLocalTime", {}), natives_.CallInt("GetSystemTime", {}));

  // UTC, a zone two hours ahead in summer and one seven hours behind. MakeTime gives local noon,
  // which is 10:00 or 19:00 UTC, so the UTC date getters also read 29 May 2003.
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "PST8PDT,M3.2.0,M11.1.0"}) {
    ZoneForTest fixed(zone);
    ScriptValue t = natives_.Call("MakeTime", {IntValue(2003), IntValue(5), IntValue(29)});
    EXPECT_EQ(natives_.CallInt("GetMDayFromTime", {t}), 29) << zone;
    EXPECT_EQ(natives_.CallInt("GetMonthFromTime", {t}), 5) << zone;
    EXPECT_EQ(natives_.CallInt("GetYearFromTime", {t}), 2003) << zone;
    EXPECT_EQ(natives_.CallInt("GetLocalHourFromTime", {t}), 12) << zone;
    EXPECT_EQ(natives_.CallInt("GetLocalMinFromTime", {t}), 0) << zone;
    EXPECT_EQ(natives_.CallInt("GetLocalMDayFromTime", {t}), 29) << zone;
    EXPECT_EQ(natives_.CallInt("GetLocalMonthFromTime", {t}), 5) << zone;
    EXPECT_EQ(natives_.CallInt("GetLocalYearFromTime", {t}), 2003) << zone;
  }
  // 2003-05-29 12:34:56 UTC, a Thursday, day 148 of the year.
  ScriptValue t = IntValue(1054211696);
  struct Case {
    const char* name;
    int32_t expected;
  };
  // Month is 1-based (May is 5). The year day counts from 0: 31+28+31+30 = 120 days before May,
  // plus 28, gives 148. The weekday counts from Sunday as 0, so Thursday is 4.
  const Case cases[] = {{"GetYearFromTime", 2003}, {"GetMonthFromTime", 5}, {"GetYDayFromTime", 148},
                        {"GetMDayFromTime", 29},   {"GetWDayFromTime", 4},  {"GetHourFromTime", 12},
                        {"GetMinFromTime", 34},    {"GetSecFromTime", 56}};
  for (const Case& c : cases) EXPECT_EQ(natives_.CallInt(c.name, {t}), c.expected) << c.name;
}

}  // namespace
