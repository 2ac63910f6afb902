// The runners of the race that runs, in start-grid order: every race order
// a joiner sends asks which runner is his, and a race's entries keep their
// grid from its start to its end, so the order is taken once for the race.
#pragma once

#include <cstdint>
#include <vector>

class ZDServer;

class RunnerOrder {
public:
  // The start-grid position of the first entry of race raceKey (in the
  // entries' row order) whose player is player, -1 when none. The order is
  // taken from the entries sorted by grid (ZDServer::SortEntriesByGrid);
  // with hold, it is kept for the next asks about the same race, until
  // Drop. The player of an entry is read at each ask: a player who leaves
  // the race gives his runner back to the computer.
  int32_t PositionOf(ZDServer& server, int32_t raceKey, int32_t player, bool hold);
  // Forgets the order (the race has ended, or the game is bound anew).
  void Drop() { held_ = false; }

private:
  struct Entry {
    int32_t key;       // "CurrentRace_Inscriptions" key
    int32_t position;  // start-grid position, runner index
  };
  void Take(ZDServer& server, int32_t raceKey);

  bool held_ = false;
  int32_t race_ = 0;
  std::vector<Entry> entries_;
};
