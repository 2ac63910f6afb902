#pragma once
// Generators of the management game: random horses and jockeys, their names,
// a new horse's 70-week planning and a horse's time per kilometre. The new
// game, the race entries, the week simulation, breeding, sales and auctions
// all make their horses and jockeys here. Every draw comes from the shared
// C-runtime generator (SimRandom.h), so a seeded game is reproduced exactly.
//
// All of them need the game database bound (ZDServer::Create_C_Joins).
#include <cstddef>
#include <cstdint>

class ZDServer;

// Size of the text GenerateHumanName's callers give it, terminating zero
// included, and of a horse's generated name.
constexpr size_t kHumanNameSize = 256;
constexpr size_t kHorseNameSize = 64;

// Breeds of "Chevaux.fkIDRace": 1 gallopers, 2 trotters.
constexpr int32_t kBreedGallop = 1;
constexpr int32_t kBreedTrot = 2;
// The first age a horse of that breed races at: 2 for gallopers, 3 otherwise.
int32_t MinimumRacingAge(int32_t breed);

// A new horse of that age, breed and race level (1 to 5) with random
// characteristics, gains and race history that fit them, a name and its best
// times per kilometre; oneYearLess counts its racing career a year shorter.
// The horse has no stable yet. Leaves the horse filter selecting every horse
// that is not a ghost, owned or not, boarded or not. Returns its key (0 when
// the table refused the row).
int32_t CreateRandomHorse(ZDServer& server, int32_t age, int32_t breed, int32_t level, int32_t oneYearLess);

// A new jockey of that level (1 to 5): named from the ready jockey names
// (each used once) or else from the human name parts; givenGains gives him
// 50000 or more gains this year, dummy marks a stand-in. Returns his key (0
// when the table refused the row).
int32_t CreateRandomJockey(ZDServer& server, int32_t level, int32_t givenGains, int32_t dummy);

// Gives the horse 70 weeks of planning at rest, with the training centre's
// random programme in its first week, standard rations and the default vet,
// farrier and osteopath.
void InitHorsePlanning(ZDServer& server, int32_t horse);

// "Planning.Activite" of that planning key becomes 11 (rest).
void SetRestActivity(ZDServer& server, int32_t planningKey);

// Names the horse from the name parts: a first part of its sex, and with a
// chance of three in four a second part, from one of two lists chosen by the
// language of "Local DB".
void GenerateHorseName(ZDServer& server, int32_t horse);

// A first name and a name from "Gen_NomHumain", each of a random key 1 to 99,
// joined by a space, written into out (size bytes, the terminating zero
// included; a longer name is cut). Nothing is written when size is 0.
void GenerateHumanName(ZDServer& server, char* out, size_t size);

// The horse's time per kilometre (in thousandths of a second) in a race of
// that type (1 and 2 gallop, 3 and 4 trot), from its power, acceleration,
// technique, current endurance and knowledge with a little chance; its record
// for that kind of race ("RecordKm" or "RecordKm2") keeps the best time.
float ComputeKmTime(ZDServer& server, int32_t horse, int32_t raceType);
