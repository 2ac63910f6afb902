#pragma once
// A small game-like database of four tables joined by foreign keys, filled
// from a seed:
//
//   Joueurs (id 1):                  ID, Login, bHumain
//   Ecurie (id 2):                   ID, Nom, fkIDJoueur, Budget
//   Chevaux (id 3):                  ID, Nom, Age, fkIDEcurie, Forme
//   CurrentRace_Inscriptions (id 4): ID, fkIDCheval, Cote, Couloir
//
// Some foreign keys are 0 and some name keys that do not exist, texts start
// with upper- and lower-case letters and a few repeat, so that joins and
// queries meet every case.
#include <string>

#include "platform/CrtRandom.h"
#include "tests/database/DatabaseFixture.h"

struct GameSizes {
  int32_t players = 6;
  int32_t stables = 12;
  int32_t horses = 60;
  int32_t entries = 40;
};

inline std::string RandomName(platform::CrtRandom& random) {
  static const char* const syllables[] = {"ba", "Ke", "lo", "Ri", "su", "Ta", "mi", "No", "ze", "Vi"};
  std::string name;
  int n = 1 + random.Next() % 3;
  for (int i = 0; i < n; ++i) name += syllables[random.Next() % 10];
  return name;
}

// A foreign key into a table of n rows (keys 1..n): mostly a real key, now
// and then 0 or a key that names nothing.
inline int32_t RandomForeignKey(platform::CrtRandom& random, int32_t n) {
  int r = random.Next() % 20;
  if (r == 0) return 0;
  if (r == 1) return n + 1 + random.Next() % 5;
  return 1 + random.Next() % n;
}

inline void BuildGameDatabase(Database& db, uint32_t seed, const GameSizes& sizes = GameSizes()) {
  platform::CrtRandom random(seed);
  db.SetName("Game DB");
  Table* players = AddTestTable(db, "Joueurs", 1, {{"Login", COLUMN_STRING}, {"bHumain", COLUMN_INT}});
  Table* stables = AddTestTable(db, "Ecurie", 2,
                                {{"Nom", COLUMN_STRING}, {"fkIDJoueur", COLUMN_INT}, {"Budget", COLUMN_FLOAT}});
  Table* horses = AddTestTable(db, "Chevaux", 3,
                               {{"Nom", COLUMN_STRING}, {"Age", COLUMN_INT}, {"fkIDEcurie", COLUMN_INT},
                                {"Forme", COLUMN_FLOAT}});
  Table* entries = AddTestTable(db, "CurrentRace_Inscriptions", 4,
                                {{"fkIDCheval", COLUMN_INT}, {"Cote", COLUMN_FLOAT}, {"Couloir", COLUMN_INT}});
  for (int32_t i = 0; i < sizes.players; ++i) {
    int32_t row = players->AddRow(0);
    players->GetColumn(1)->SetString(row, RandomName(random).c_str());
    players->GetColumn(2)->SetInt(row, random.Next() % 2);
  }
  for (int32_t i = 0; i < sizes.stables; ++i) {
    int32_t row = stables->AddRow(0);
    stables->GetColumn(1)->SetString(row, RandomName(random).c_str());
    stables->GetColumn(2)->SetInt(row, RandomForeignKey(random, sizes.players));
    stables->GetColumn(3)->SetFloat(row, static_cast<float>(random.Next() % 1000) * 0.5f);
  }
  for (int32_t i = 0; i < sizes.horses; ++i) {
    int32_t row = horses->AddRow(0);
    horses->GetColumn(1)->SetString(row, RandomName(random).c_str());
    horses->GetColumn(2)->SetInt(row, 2 + random.Next() % 10);
    horses->GetColumn(3)->SetInt(row, RandomForeignKey(random, sizes.stables));
    horses->GetColumn(4)->SetFloat(row, static_cast<float>(random.Next() % 100) * 0.25f);
  }
  for (int32_t i = 0; i < sizes.entries; ++i) {
    int32_t row = entries->AddRow(0);
    entries->GetColumn(1)->SetInt(row, RandomForeignKey(random, sizes.horses));
    entries->GetColumn(2)->SetFloat(row, 1.0f + static_cast<float>(random.Next() % 40) * 0.25f);
    entries->GetColumn(3)->SetInt(row, 1 + random.Next() % 16);
  }
}
