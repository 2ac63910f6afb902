#pragma once
// The people and horses of a new world: the computer stables with their
// names, owners and colours, the horses of every level and breed with their
// pedigrees, the jockeys, and the horses shared out among the stables.
#include <cstdint>
#include <vector>

class ZDServer;

// Adds the 150 computer stables: names from "Gen_NomEcurie" in turn, a
// generated owner, the first 120 national, three of 18 colours for the
// jacket, sleeves and cap with a random design of each. Returns their keys
// in the order made.
std::vector<int32_t> CreateComputerStables(ZDServer& server);

// 1800 horses without a stable: for each level 1 to 5 and each breed, 20 of
// every age from the breed's first racing age to eight years above it.
// Returns their keys in the order made.
std::vector<int32_t> CreateWorldHorses(ZDServer& server);

// Sires and dams for the younger horses (below 7 for gallopers, 8 for
// trotters): in the order of the horses' initial characteristics, best
// first, a horse's sire and dam are the first stallion and the first mare
// after it that are of its breed and more than two years older.
void AssignWorldPedigrees(ZDServer& server);

// Replaces every jockey by 20 new jockeys of each level 1 to 5.
void CreateWorldJockeys(ZDServer& server);

// The horses go to the stables in blocks of 12 in the order given: the first
// block to the first stable, the next to the second and so on (horses past
// the last stable's block keep theirs).
void AssignHorsesToStables(ZDServer& server, const std::vector<int32_t>& horses,
                           const std::vector<int32_t>& stables);
