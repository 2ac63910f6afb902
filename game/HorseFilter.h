#pragma once
// The criteria of the game server's horse filter. Each criterion adds one
// condition on "Chevaux" unless it holds its "no condition" value (noted
// beside it); ZDServer::ResetHorseFilter sets the values noted as reset.
#include <cstdint>

struct HorseFilter {
  static constexpr int32_t kAny = 0x7FFFFFFE;

  int32_t raceLevel = kAny;        // fkIDNiveauCourse equal; any: kAny
  int32_t breed = kAny;            // fkIDRace equal; any: kAny
  int32_t sex = 3;                 // fkIDSexe equal; any: 3
  int32_t stable = kAny;           // fkIDEcurie equal; any: kAny
  int32_t boarding = 0;            // 0 not boarded, 1 boarded; any other value: any
  int32_t saleType = 4;            // fkIDVente_Type equal; any: 4
  int32_t ghost = 0;               // bFantome equal; any: 4
  int32_t sire = 0;                // fkIDPere equal; any: 0
  int32_t dam = 0;                 // fkIDMere equal; any: 0
  int32_t excludedStable = kAny;   // fkIDEcurie different; any: kAny
  int32_t gainsAbove = kAny;       // Gains greater; any: kAny or 0
  int32_t gainsBelow = kAny;       // Gains less; any: kAny
  int32_t ageAbove = kAny;         // Age greater; any: kAny
  int32_t ageBelow = kAny;         // Age less; any: kAny
  int32_t lastRaceAfter = kAny;    // DernCrs_Sem greater; any: kAny
  int32_t ownedOnly = 1;           // 1: fkIDEcurie different from 0; any: 0
  int32_t scoredOnly = 0;          // 1: fScoreTemp different from 0.0; any: 0
};
