#pragma once
// Horse sales. A sale is a calendar event ("Planning_Annee" of event type 1):
// the player is invited the week before, the horses for sale are generated in
// its week, and the scripts then run the auction horse by horse. The server
// keeps the state of the horse for sale (ZDServer::auction) and plays the 19
// computer bidders: each has a budget for the whole sale, and for each horse a
// limit it will not go past and a reaction time after the last bid. Every bid
// is told to the scripts with the notice ("SurenchereCPU", bid, bidder, text
// key). The player is bidder 19 (AuctionState::kPlayer).
//
// A sale runs: InitEnchere once; for each horse InitEnchereMontant, any
// number of GetPasFromMontant, Surenchere and EnchereTempsEcoule, then
// FinEnchere or FinAnticipeeEnchere; last FinCompleteEnchere.
#include <cstdint>

class ZDServer;

// Calendar event type of a sale.
constexpr int32_t kSaleEvent = 1;
// Time after the last bid from which nobody bids any more on the horse.
constexpr int32_t kAuctionCloseTime = 10000;

// Called each week with the week w: invites (or reminds) the player when a
// sale falls in the next week, and generates the 20 to 25 horses for sale
// when one falls in week w (the horses of an earlier sale still for sale are
// deleted first).
void AnnounceNextSale(ZDServer& server, int32_t week);

// Prepares a sale: 19 bidders named in "AcheteursEnchere" (ten computer
// stables, nine people), each with a budget of 3.2 to 4.8 times the mean value
// of the horses for sale, and the texts announcing every bidder's bids.
void InitEnchere(ZDServer& server);

// Opens the sale of a horse: its value, an opening price of 40 to 60 percent
// of it, and each computer bidder's limit and reaction time. Returns the
// opening price.
int32_t InitEnchereMontant(ZDServer& server, int32_t horse);

// The bid step, 7 percent of the opening price rounded down (to 100 above
// 100,000, else to 10); kept for the following bids.
int32_t GetPasFromMontant(ZDServer& server);

// Bidder b (0 to 19) outbids: the first bid on a horse is its opening price,
// every later one the current bid plus the step. Nothing changes when b made
// the last bid, nor when b is the player and his stable has no free box
// place. Returns the current bid.
int32_t Surenchere(ZDServer& server, int32_t bidder);

// The clock of the horse for sale runs on by dt; the computer bidders whose
// reaction time has passed and who can still follow bid. Returns the current
// bid.
int32_t EnchereTempsEcoule(ZDServer& server, int32_t dt);

// Closes the sale of the horse: the player's horse joins his stable (the
// scripts book the price), a computer bidder pays 1.05 times the bid out of
// its budget. Returns the last bidder (-1 when nobody bid). A horse the
// player won while his stable has no free box place stays unsold (-1).
int32_t FinEnchere(ZDServer& server, int32_t horse);

// Closes the sale of the horse at once: the computer bidder with the highest
// limit (the later one on a tie) buys it for 1.05 times that limit. Writes the
// winner and the price.
void FinAnticipeeEnchere(ZDServer& server, int32_t horse, int32_t* winner, int32_t* price);

// Ends the sale: the horses nobody bought are deleted.
void FinCompleteEnchere(ZDServer& server);
