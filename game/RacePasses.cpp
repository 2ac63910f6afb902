#include "game/RacePasses.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

namespace {

// Compares every byte whatever the first difference, so the time a wrong
// pass takes tells nothing of the right one.
bool SameSecret(const char* given, const std::string& pass) {
  if (std::strlen(given) != pass.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < pass.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ pass[i]);
  return differ == 0;
}

bool RandomBytes(unsigned char* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(out + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string RacePasses::Issue(int32_t player, uint32_t address, int32_t row) {
  Revoke(player);
  unsigned char bytes[kLength / 2];
  if (player <= 0 || !RandomBytes(bytes, sizeof bytes)) return "";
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
  for (const Pass& p : passes_)
    if (SameSecret(pass, p.text) && p.address == address && p.row == row) found = p.player;
  return found;
}

void RacePasses::Revoke(int32_t player) {
  passes_.erase(std::remove_if(passes_.begin(), passes_.end(), [&](const Pass& p) { return p.player == player; }),
                passes_.end());
}
