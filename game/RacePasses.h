#pragma once
// The race passes of the host: a joiner's race view identifies itself on
// the host's race port with a pass, and that pass is a secret the host gave
// him over his logged-in game connection for that race, never his login
// (which every player of the game can read). A pass is 32 random hex
// characters, names one player for one race row, and is taken only from
// the address of the game connection it was given on. Giving a player a new
// pass takes back his old one; so does his leaving.
#include <cstdint>
#include <string>
#include <vector>

class RacePasses {
public:
  static constexpr size_t kLength = 32;

  // A new pass for the player in the race row, to be taken from the IPv4
  // address (as platform::ParseIPv4 gives it); "" (and no pass) when the system gives no random
  // bytes or the player is not a player's key.
  std::string Issue(int32_t player, uint32_t address, int32_t row);
  // The player of the pass when it is his for this row and comes from his
  // address; -1 otherwise.
  int32_t Find(const char* pass, uint32_t address, int32_t row) const;
  // The player's pass is taken back.
  void Revoke(int32_t player);
  void Clear() { passes_.clear(); }
  size_t Count() const { return passes_.size(); }

private:
  struct Pass {
    int32_t player = 0;
    uint32_t address = 0;
    int32_t row = 0;
    std::string text;
  };
  std::vector<Pass> passes_;
};
