#include "game/RacePasses.h"

#include <algorithm>

#include "platform/SecretBytes.h"

std::string RacePasses::Issue(int32_t player, uint32_t address, int32_t row) {
  Revoke(player);
  unsigned char bytes[kLength / 2];
  if (player <= 0 || !platform::RandomBytes(bytes, sizeof bytes)) return "";
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  passes_.push_back(Pass{player, address, row, text});
  return text;
}

int32_t RacePasses::Find(const char* pass, uint32_t address, int32_t row) const {
  if (pass == nullptr) return -1;
  int32_t found = -1;
  // Every pass is compared whole, whatever matched before, so the time a
  // wrong pass takes tells nothing of the right ones.
  for (const Pass& p : passes_)
    if (platform::SameSecret(pass, p.text) && p.address == address && p.row == row) found = p.player;
  return found;
}

void RacePasses::Revoke(int32_t player) {
  passes_.erase(std::remove_if(passes_.begin(), passes_.end(), [&](const Pass& p) { return p.player == player; }),
                passes_.end());
}
