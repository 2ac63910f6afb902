// A horse's market value from the price bands of "Prix_Cheval".
#include "game/HorseValue.h"

#include <algorithm>

#include "game/GameRow.h"
#include "game/Generators.h"

namespace {

constexpr int32_t kTopClass = 5;

// The band column: gallopers or trotters, younger than 5 or not.
GameColumn BandColumn(int32_t breed, int32_t age) {
  // Any breed other than gallop reads the trotter bands.
  if (breed == kBreedGallop) return age < 5 ? GameColumn::Prix_Cheval_Gallop_15 : GameColumn::Prix_Cheval_Gallop_5min;
  return age < 5 ? GameColumn::Prix_Cheval_Trot_14 : GameColumn::Prix_Cheval_Trot_5min;
}

// a / b, 0 when b is 0 (a column a database left at 0 must not make the
// value infinite).
double Ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace

int32_t HorseValueClass(float mean, int32_t level) {
  // Only the part of the mean above 30 counts. Example: a mean of 60 gives 1 + 30/12 = 3.5,
  // truncated to 3; a race level of 4 then raises the class to 4.
  const double m = std::max(0.0, static_cast<double>(mean) - 30.0);
  const int32_t potential = sim::TruncateToInt(std::min<double>(1.0 + m / 12.0, kTopClass));
  // A level outside 1 to 5 read from the database would name no price band.
  return std::clamp(std::max(potential, level), 1, kTopClass);
}

int32_t HorseValue(ZDServer& server, int32_t horse) {
  const GameRow h(server, horse);
  const int32_t age = h.Int(GameColumn::Chevaux_Age);
  // Returning here also keeps the later divisions by age from dividing by 0, and no random number
  // is drawn.
  if (age == 0) return 0;

  const double power = h.Float(GameColumn::Chevaux_PuissanceCarac);
  const double endurance = h.Float(GameColumn::Chevaux_Endurance);
  const double acceleration = h.Float(GameColumn::Chevaux_Acceleration);
  const int32_t k = HorseValueClass(static_cast<float>((power + endurance + acceleration) / 3.0),
                                    h.Int(GameColumn::Chevaux_fkIDNiveauCourse));

  Join& band = server.Col(BandColumn(h.Int(GameColumn::Chevaux_fkIDRace), age));
  const int32_t lo = band.GetInt(2 * k - 1, ROW_KEY);
  // Class k has its band's low bound in the row of key 2k-1 and its high bound in key 2k; class 3
  // reads keys 5 and 6.
  const int32_t hi = band.GetInt(2 * k, ROW_KEY);

  const double mean6 = (power + h.Float(GameColumn::Chevaux_PuissanceCaracInitiale) + endurance +
                        h.Float(GameColumn::Chevaux_EnduranceInitiale) + acceleration +
                        h.Float(GameColumn::Chevaux_AccelerationInitiale)) /
                       6.0;
  // The position is measured from the class's lower edge 30 + 12(k-1). Example: class 3 with mean6
  // at 60 gives (60 - 54) / 12 = 0.5. The top class spreads over 22 points instead of 12.
  const double pos = std::max(0.0, mean6 - (30.0 + 12.0 * (k - 1))) / (k == kTopClass ? 22.0 : 12.0);

  // Quality score.
  const double a = age;
  const int32_t knowledge = h.Int(GameColumn::Chevaux_Connaissance);
  // (knowledge - 1) / age is an integer division. Knowledge 7 at age 3 gives 2, so that term adds
  // 200.
  double s = 0.00052 * (h.Float(GameColumn::Chevaux_Discipline) + 100.0 * static_cast<double>((static_cast<int64_t>(knowledge) - 1) / age) - 50.0 +
                        10.0 * h.Float(GameColumn::Chevaux_Adaptabilite) / a - 50.0 +
                        10.0 * h.Float(GameColumn::Chevaux_Technique) / a - 50.0 + h.Float(GameColumn::Chevaux_Resistance));
  const int32_t races = h.Int(GameColumn::Chevaux_NbrdeCourses);
  if (races > 0) {
    const double placed = static_cast<double>(h.Int(GameColumn::Chevaux_NbrDeuxieme)) +
                          h.Int(GameColumn::Chevaux_NbrTroisieme) + h.Int(GameColumn::Chevaux_NbrQuatrieme) +
                          h.Int(GameColumn::Chevaux_NbrCinquieme) + h.Int(GameColumn::Chevaux_NbrSixieme);
    // Places two to six are counted as a percentage of the races, and wins are added separately as
    // a share of the races.
    s += 0.0007 * (100.0 * placed / races - 33.0) + 0.75 * h.Int(GameColumn::Chevaux_NbrPremier) / races;
  } else {
    // A horse that has never raced gets a fixed penalty.
    s += -0.0231;
  }
  s += 0.0016 * h.Float(GameColumn::Chevaux_Transmission);
  s += 0.02 * Ratio(h.Float(GameColumn::Chevaux_EnduranceActuelle), endurance);
  s += 0.015 * (1.0 - Ratio(h.Float(GameColumn::Chevaux_Blessure), h.Float(GameColumn::Chevaux_Resistance)));
  s += 0.0001 * h.Float(GameColumn::Chevaux_Forme);
  const int64_t gains = h.Int(GameColumn::Chevaux_Gains);
  // The reference is the class's maximum race gain multiplied by the horse's age.
  const double reference = static_cast<double>(server.Col(GameColumn::Gain_Course_GainMax).GetInt(k, ROW_KEY)) * a;
  s += 0.5 * Ratio(static_cast<double>(gains), reference);
  // Integer division of this year's gains by the total + 1, in 64 bits (the
  // total may be the largest int, or -1).
  const int64_t divisor = gains + 1;
  if (divisor != 0) s += 0.13 * static_cast<double>(h.Int(GameColumn::Chevaux_GainsAnnee) / divisor);

  // The score and the position pick a point in the band. Example: lo 1000, hi 3000 and s + pos = 1
  // give 1000 + 0.5 × 2000 × 1 = 2000.
  const int64_t v0 = lo + static_cast<int64_t>(sim::TruncateToInt(0.5 * (static_cast<double>(hi) - lo) * (s + pos)));
  // Horses of sex 2 get a factor from 1 to 1.05, all others a factor from 0.95 to 1. This is the
  // function's only draw.
  const float r = h.Int(GameColumn::Chevaux_fkIDSexe) == 2 ? sim::Uniform(1.0f, 1.05f) : sim::Uniform(0.95f, 1.0f);
  const int32_t v = sim::TruncateToInt(static_cast<double>(v0) * r);
  // The integer division rounds toward zero to a multiple of 10, so 2047 becomes 2040.
  return v / 10 * 10;
}
