#pragma once
// The state of a running horse sale, kept by the game server between the
// scripts' calls: the horse currently for sale (its opening price, value,
// current bid, bid step and the time since the last bid) and the 19 computer
// bidders (their budgets for the whole sale, their limits and reaction times
// for this horse) with the text each bidder's bids are announced with. The
// player is bidder 19.
#include <cstdint>

struct AuctionState {
  static constexpr int32_t kComputerBidders = 19;
  static constexpr int32_t kBidders = 20;
  static constexpr int32_t kPlayer = 19;
  static constexpr int32_t kNoBidder = -1;

  int32_t startAmount = 0;  // opening price of the horse for sale
  int32_t saleValue = 0;    // its market value
  int32_t currentBid = 0;   // highest bid so far (the opening price before any)
  int32_t step = 0;         // bid step last computed
  int32_t bidMade = 0;      // 1 once the horse has had a bid
  int32_t elapsed = 0;      // time since the last bid
  int32_t limits[kComputerBidders] = {};
  int32_t budgets[kComputerBidders] = {};
  int32_t reactions[kComputerBidders] = {};
  int32_t texts[kBidders] = {};  // formatted-text key announcing each bidder's bids
  int32_t activeBidders = 0;     // 20 minus the computer bidders priced out
  int32_t lastBidder = kNoBidder;
};
