#pragma once
// The application's state machine: the main loop reads the state once per
// turn, and natives and the window procedure change it only by queueing
// events, which the next read applies in the order they were posted.
//
// States: 1 race, 2 menus, 3 quit (0 before the first read). Events: 1 race,
// 2 menus, 3 menus (queued by the constructor, so the first read gives the
// menus), 4 quit.
#include <cstdint>

class GameApp;

class AppState {
public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kRace = 1;
  static constexpr int32_t kMenus = 2;
  static constexpr int32_t kQuit = 3;

  static constexpr int32_t kEventRace = 1;
  static constexpr int32_t kEventMenus = 2;
  static constexpr int32_t kEventStartMenus = 3;
  static constexpr int32_t kEventQuit = 4;

  static constexpr int32_t kQueueCapacity = 16;

  explicit AppState(GameApp* owner);

  void QueueQuit() { Queue(kEventQuit); }
  void QueueRace() { Queue(kEventRace); }
  void QueueMenus() { Queue(kEventMenus); }
  // Applies the queued events, if any, and returns the state.
  int32_t Get();
  // Applies the queued events in posting order and empties the queue:
  // the last event decides the state; an unknown code leaves it.
  void Drain();

  int32_t state = kNone;
  int32_t count = 0;
  int32_t events[kQueueCapacity] = {};
  GameApp* app;

private:
  void Queue(int32_t event);
};
