// The planned week of a player's horse.
#include "game/HorseManagedWeek.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/TableBase.h"
#include "game/ActivityCodes.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseAgenda.h"
#include "game/OwnerPlanning.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// The planning ring's length; every week index below wraps modulo it.
constexpr int32_t kPlanningWeeks = 70;
constexpr int32_t kFeeds = 8;
constexpr int32_t kFeedScores = 5;

using namespace activities;

constexpr int32_t kTrainingCentre = 1;  // "Planning.TypeEntraineur"
constexpr int32_t kRetired = 2;         // "Chevaux.bFantome"

// Information texts.
constexpr int32_t kCuredText = 137;
constexpr int32_t kVetText = 132;
constexpr int32_t kVetFeedingRightText = 133;
constexpr int32_t kUnbalancedText = 86;
constexpr int32_t kInjuryText = 135;
constexpr int32_t kIllnessText = 136;

// Building types whose training bonus helps an activity.
constexpr int32_t kRestBuildings[2] = {5, 4};
constexpr int32_t kReturnToFormBuildings[2] = {11, 13};
constexpr int32_t kCanterBuildings[2] = {7, 16};
constexpr int32_t kSpeedBuilding = 14;
constexpr int32_t kBehaviourBuilding = 15;
constexpr int32_t kNaturalEnvironment = 3;  // "Lieux.EnvNat" that doubles the rest's healing

// Parallel to kPreferredRations: index f names the same feed in both, and row f of each score's
// weight column.
constexpr GameColumn kRations[kFeeds] = {
    GameColumn::Chevaux_Alim_Herbe,     GameColumn::Chevaux_Alim_Foin,    GameColumn::Chevaux_Alim_Paille,
    GameColumn::Chevaux_Alim_Betterave, GameColumn::Chevaux_Alim_Carotte, GameColumn::Chevaux_Alim_Avoine,
    GameColumn::Chevaux_Alim_Son,       GameColumn::Chevaux_Alim_Tourteau,
};
constexpr GameColumn kPreferredRations[kFeeds] = {
    GameColumn::Chevaux_PrefAlim_Herbe,     GameColumn::Chevaux_PrefAlim_Foin,
    GameColumn::Chevaux_PrefAlim_Paille,    GameColumn::Chevaux_PrefAlim_Betterave,
    GameColumn::Chevaux_PrefAlim_Carotte,   GameColumn::Chevaux_PrefAlim_Avoine,
    GameColumn::Chevaux_PrefAlim_Son,       GameColumn::Chevaux_PrefAlim_Tourteau,
};
// Parallel to kFeedScoreColumns: score k is weighed with kFeedWeights[k] and stored in
// kFeedScoreColumns[k].
constexpr GameColumn kFeedWeights[kFeedScores] = {
    GameColumn::ScoreAlimentation_Poids,       GameColumn::ScoreAlimentation_Appetit,
    GameColumn::ScoreAlimentation_RecupForme,  GameColumn::ScoreAlimentation_HumeurNervo,
    GameColumn::ScoreAlimentation_Metabolisme,
};
constexpr GameColumn kFeedScoreColumns[kFeedScores] = {
    GameColumn::Chevaux_fkScoreAlim1, GameColumn::Chevaux_fkScoreAlim2, GameColumn::Chevaux_fkScoreAlim3,
    GameColumn::Chevaux_fkScoreAlim4, GameColumn::Chevaux_fkScoreAlim5,
};
// The lad's skill for each activity from the rest to the technique work.
constexpr GameColumn kLadSkills[kTechniqueWork - kRest + 1] = {
    GameColumn::Personnel_Int_Training_Repos,          GameColumn::Personnel_Int_Training_RemiseEnForme,
    GameColumn::Personnel_Int_Training_CanterEntretien, GameColumn::Personnel_Int_Training_CanterVitesse,
    GameColumn::Personnel_Int_Training_CanterEndurance, GameColumn::Personnel_Int_Training_CanterAccel,
    GameColumn::Personnel_Int_Training_Comportement,   GameColumn::Personnel_Int_Training_Technique,
};

// A power of a base that stays meaningful: a negative base (only with
// characteristics outside their range) counts as 0 instead of giving NaN,
// which would stay in the horse for good.
float Pow(float base, float exponent) { return base > 0.0f ? std::pow(base, exponent) : 0.0f; }

// The feeding balance of the week.
struct Feeding {
  // Ties keep the earlier feed, because only a strictly larger gap replaces it.
  int32_t worst = -1;    // index of the feed furthest from its right ration, -1 when all are right
  int32_t preferred = 0; // its right ration
  // Count of scores that are not zero.
  int32_t imbalances = 0;
  // Count of scores above 10 in size.
  int32_t strong = 0;
};

// Each feed's gap is its ration minus its right ration, and each score sums its weights times the
// gaps. Each score that counts takes 0.005 quality per unit of its size, or adds 0.1 when zero:
// five zero scores give +0.5, and a score of 40 gives −0.2.
Feeding WeighFeeding(ZDServer& server, const GameRow& h, float& quality) {
  Feeding feeding;
  int32_t gap[kFeeds];
  int64_t largest = 0;
  for (int32_t f = 0; f < kFeeds; ++f) {
    // The subtraction is done in double so that extreme rations cannot overflow an int before
    // truncation.
    gap[f] = sim::TruncateToInt(static_cast<double>(h.Int(kRations[f])) - h.Int(kPreferredRations[f]));
    const int64_t size = std::llabs(gap[f]);
    if (size > largest) {
      largest = size;
      feeding.worst = f;
    }
  }
  // With every gap zero, worst stays −1 and preferred stays 0.
  if (feeding.worst >= 0) feeding.preferred = h.Int(kPreferredRations[feeding.worst]);

  int64_t score[kFeedScores];
  int32_t dominant = -1;
  int64_t strongest = 0;
  for (int32_t k = 0; k < kFeedScores; ++k) {
    Join& weights = server.Col(kFeedWeights[k]);
    score[k] = 0;
    // Products are summed in 64 bits.
    for (int32_t f = 0; f < kFeeds; ++f) score[k] += static_cast<int64_t>(weights.GetInt(f, ROW_INDEX)) * gap[f];
    // dominant is the first score of largest size; with every score zero it stays −1, and the
    // exemption below then matches no score.
    if (std::llabs(score[k]) > strongest) {
      strongest = std::llabs(score[k]);
      dominant = k;
    }
  }
  // The owner who feeds the horse himself spares it the worst of the scores.
  const int32_t exempt = IsOwnerManaged(server, kOwnerFeeding, h.Key()) != 0 ? dominant : -1;
  for (int32_t k = 0; k < kFeedScores; ++k) {
    const int64_t s = score[k];
    if (k != exempt) quality += s != 0 ? -static_cast<float>(std::llabs(s)) * 0.005f : 0.1f;
    // Each score k owns five consecutive stored values from 5k + 1; for example k = 2 and s = 7
    // give level 3 and store 14.
    const int32_t level = s < -10 ? 0 : s < 0 ? 1 : s == 0 ? 2 : s <= 10 ? 3 : 4;
    h.Set(kFeedScoreColumns[k], 5 * k + 1 + level);
    if (s != 0) ++feeding.imbalances;
    if (std::llabs(s) > 10) ++feeding.strong;
  }
  return feeding;
}

// Marks the feed's right ration as known (the list grows to the eight feeds
// when it is shorter, keeping what it held).
void MarkFeedKnown(ZDServer& server, int32_t horse, int32_t feed) {
  Join& found = server.Col(GameColumn::Chevaux_Alim_Found_ilist);
  // When the list is too short to hold this feed, its entries are copied, the list is resized to
  // eight and written back with zeros after them; if the resize fails, nothing is marked.
  const int32_t size = found.GetListSize(horse, ROW_KEY);
  if (size <= feed) {
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < size; ++i) kept.push_back(found.GetListInt(horse, ROW_KEY, i));
    if (!found.SetListSize(horse, ROW_KEY, kFeeds)) return;
    for (int32_t i = 0; i < kFeeds; ++i)
      found.SetListInt(horse, ROW_KEY, i, i < static_cast<int32_t>(kept.size()) ? kept[i] : 0);
  }
  found.SetListInt(horse, ROW_KEY, feed, 1);
}

// Returns the information row index, negative when none was added; callers write extra fields only
// for a row of 0 or more.
int32_t PostHorseInformation(ZDServer& server, int32_t text, int32_t horse) {
  const int32_t row = AddInformation(server, kInfoHorses, text);
  if (row >= 0) server.Col(GameColumn::Informations_fkIDCheval).SetInt(row, ROW_INDEX, horse);
  return row;
}

float ExternalSkill(ZDServer& server, GameColumn column, int32_t staff) {
  return static_cast<float>(server.Col(column).GetInt(staff, ROW_KEY));
}

// The farrier, osteopath and vet who were called, and the weeks before the
// next visits.
void CareVisits(ZDServer& server, const GameRow& h, const HorseWeekContext& ctx, const Feeding& feeding, float& hoof,
                int32_t& hoofWeeks) {
  // Every week with the farrier flag set, the farrier's skill sets hoof quality (skill 50 gives
  // 0.2) and restarts the eight-week count; unlike the other two visits, there is no waiting time.
  if (h.Int(GameColumn::Chevaux_Soin_MF) != 0) {
    hoof = ExternalSkill(server, GameColumn::Personnel_Ext_Soin_Blessures, h.Int(GameColumn::Chevaux_fkIDMF)) * 0.004f;
    hoofWeeks = 8;
    h.Set(GameColumn::Chevaux_NbPassages_MF, static_cast<int64_t>(h.Int(GameColumn::Chevaux_NbPassages_MF)) + 1);
    h.Set(GameColumn::Chevaux_Soin_MF, 0);
  }
  if (h.Int(GameColumn::Chevaux_Soin_Osteo) != 0 && h.Int(GameColumn::Chevaux_NbSemainesAvantPassage_Osteo) == 0) {
    const int32_t osteopath = h.Int(GameColumn::Chevaux_fkIDOsteo);
    float factor = 1.0f;
    // An osteopath who knows the horse from earlier visits works better.
    if (osteopath == h.Int(GameColumn::Chevaux_LastfkIDOsteo)) {
      // The count is reset to 0 when another osteopath comes, so the 1.2 factor starts on the
      // fourth visit in a row by the same osteopath.
      const int32_t visits = h.Int(GameColumn::Chevaux_CumulPassagesLastOsteo) + 1;
      h.Set(GameColumn::Chevaux_CumulPassagesLastOsteo, visits);
      if (visits > 2) factor = 1.2f;
    } else {
      h.Set(GameColumn::Chevaux_LastfkIDOsteo, osteopath);
      h.Set(GameColumn::Chevaux_CumulPassagesLastOsteo, 0);
    }
    const float skill = ExternalSkill(server, GameColumn::Personnel_Ext_Soin_Blessures, osteopath);
    // Skill 50 at factor 1 leaves 85 % of the injury load.
    h.Set(GameColumn::Chevaux_Blessure, h.Float(GameColumn::Chevaux_Blessure) * (1.0f - skill * factor * 0.003f));
    // The wait loop at the end runs after this, so 13 becomes 12 within the same week.
    h.Set(GameColumn::Chevaux_NbSemainesAvantPassage_Osteo, 13);
    h.Set(GameColumn::Chevaux_Soin_Osteo, 0);
  }
  if (h.Int(GameColumn::Chevaux_Soin_Veto) != 0 && h.Int(GameColumn::Chevaux_NbSemainesAvantPassage_Veto) == 0) {
    // The vet finds the feed furthest from its right ration and advises it;
    // a care manager corrects it at once.
    if (feeding.worst >= 0) {
      PostHorseInformation(server, kVetText, h.Key());
      // The feed and its ration are stored one above their zero-based values.
      h.Set(GameColumn::Chevaux_fkIDAlimentAModif, feeding.worst + 1);
      h.Set(GameColumn::Chevaux_iAlimAModifQuantite, static_cast<int64_t>(feeding.preferred) + 1);
      h.Set(GameColumn::Chevaux_fkIDConseilAlim, 1);
      MarkFeedKnown(server, h.Key(), feeding.worst);
      // Without a care manager, the ration itself is left as it was and only the advice is stored.
      if (ctx.careManager != 0) h.Set(kRations[feeding.worst], feeding.preferred);
    } else {
      PostHorseInformation(server, kVetFeedingRightText, h.Key());
      h.Set(GameColumn::Chevaux_fkIDConseilAlim, 2);
    }
    // Reduced to 25 by the loop below in the same week.
    h.Set(GameColumn::Chevaux_NbSemainesAvantPassage_Veto, 26);
    h.Set(GameColumn::Chevaux_Soin_Veto, 0);
  }
  // Waits count down by one each week and stop at zero.
  for (GameColumn wait : {GameColumn::Chevaux_NbSemainesAvantPassage_Osteo,
                          GameColumn::Chevaux_NbSemainesAvantPassage_Veto})
    h.Set(wait, std::max(h.Int(wait) - 1, 0));
}

// What an activity asks of the horse: form and injury costs, the trained
// characteristic (none for education and racing) and its gain, and whether
// power, endurance and acceleration must stay within 12 points of it.
struct Work {
  // Multiplies the form this activity costs.
  float formCost = 1.0f;
  // Multiplies the injury load this activity adds.
  float injuryCost = 1.0f;
  bool trains = false;
  GameColumn characteristic = GameColumn::Chevaux_PuissanceCarac;
  float gain = 1.0f;
  bool balanced = false;
};

// The horse's values at the start of the step and the working copies the activity changes, written
// back by the caller afterwards.
struct ActivityState {
  float discipline, endurance;
  float form, injury, currentEndurance;
  float startForm, hoof;
  float quality;
  int32_t age, duration;
};

// f shrinks costs and g raises gains as quality and building bonus grow. Injury uses the form held
// at the start of the week, and hoof quality lowers it. Example gain: age 3, work gain 0.7, g = 1
// and discipline 50 give (0.5 + 0.25) × 0.7 × 0.5 ≈ 0.26.
void DoWork(ZDServer& server, const GameRow& h, ActivityState& s, float bonus, const Work& work) {
  const float f = 1.0f - s.quality - bonus;
  const float g = bonus + s.quality + 1.0f;
  const float d = s.discipline;
  s.form -= Pow((100.0f - d) * 0.05f + 2.0f, 1.1f) * work.formCost * f;
  s.injury += Pow((100.0f - s.startForm) * 0.05f + 3.0f, 1.3f) * (f - s.hoof) * work.injuryCost;
  if (!work.trains) return;
  const float c = h.Float(work.characteristic);
  float t = (1.5f / static_cast<float>(s.age) + 0.25f) * work.gain * g * d * 0.01f;
  if (work.balanced) {
    // A characteristic far ahead of the others gains nothing: the horse
    // refuses to work it.
    const float floor = c - 12.0f;
    // The trained characteristic is one of the three and never lies below its own floor, so only
    // the other two can stop the work.
    if (h.Float(GameColumn::Chevaux_PuissanceCarac) < floor || h.Float(GameColumn::Chevaux_Endurance) < floor ||
        h.Float(GameColumn::Chevaux_Acceleration) < floor) {
      t = 0.0f;
      PostHorseInformation(server, kUnbalancedText, h.Key());
    }
  }
  // Characteristics are capped at 99.
  h.Set(work.characteristic, std::min(c + t, 99.0f));
  // Current endurance moves 10 % × g of the way to endurance as read before this week's training.
  s.currentEndurance += (s.endurance - s.currentEndurance) * g * 0.1f;
}

float Bonus(ZDServer& server, const int32_t (&types)[2]) {
  return BuildingTrainingBonus(server, types[0]) + BuildingTrainingBonus(server, types[1]);
}

// The effect of the week's activity on form, injury load, endurance and the
// trained characteristic.
void ApplyActivity(ZDServer& server, const GameRow& h, const HorseWeekContext& ctx, int32_t activity,
                   ActivityState& s) {
  // youth is 0.1 per year below seven: 0.4 at age 3, 0 from age 7.
  const float d = s.discipline;
  const float dur = static_cast<float>(s.duration);
  const float youth = static_cast<float>(std::max(7 - s.age, 0)) * 0.1f;
  Work work;
  float bonus = 0.0f;
  switch (activity) {
    // An injured horse is treated as resting after its illness fee is cleared.
    case kInjured:
      h.Set(GameColumn::Chevaux_FraisMaladie, 0);
      [[fallthrough]];
    case kRest: {
      bonus = Bonus(server, kRestBuildings);
      const float f = 1.0f - s.quality - bonus;
      const float g = bonus + s.quality + 1.0f;
      const bool natural = server.Col(GameColumn::Lieux_EnvNat).GetInt(ctx.place, ROW_KEY) == kNaturalEnvironment;
      const float env = natural ? 2.0f : 1.0f;
      // Example: duration 1, discipline 50 and g = 1 take off 0.5 + 2.5 + 6 = 9 points of injury
      // load, or 18 in a natural environment.
      s.injury -= (0.5f * dur + 0.05f * d + 6.0f) * g * env;
      // Form loss shrinks as the rest lasts: duration 1 and discipline 50 give 2.5 to the power
      // 1.8, about 5.2, times f.
      s.form -= Pow(4.0f / (dur + 1.0f) + 1.0f - 0.01f * d, 1.8f) * f;
      // Current endurance loses 10 % × f and regains max(5 − duration, 0) × f, so long rests only
      // wear it down.
      s.currentEndurance = s.currentEndurance * (1.0f - 0.1f * f) + std::max(5.0f - dur, 0.0f) * f;
      return;
    }
    case kReturnToForm: {
      bonus = Bonus(server, kReturnToFormBuildings);
      const float f = 1.0f - s.quality - bonus;
      const float g = bonus + s.quality + 1.0f;
      // Form gain grows with the weeks spent returning to form.
      s.form += Pow(dur + 2.0f + 0.01f * d, 1.7f) * g;
      s.injury += Pow(1.0f - 0.01f * d, 1.15f) * (f - s.hoof);
      s.currentEndurance += (s.endurance - s.currentEndurance) * 0.3f;
      return;
    }
    case kMaintenanceCanter: {
      bonus = Bonus(server, kCanterBuildings);
      const float g = bonus + s.quality + 1.0f;
      // x runs from 1 at discipline 0 to 2 at discipline 100, so a disciplined horse gains up to
      // eight times the form.
      const float x = 1.0f + 0.01f * d;
      s.form += x * x * x * g;
      s.injury -= (x * x + 1.0f) * g;
      s.currentEndurance -= dur / (0.01f * d + 0.5f);
      return;
    }
    // An ill horse's values are otherwise left as they were.
    case kIll:
      h.Set(GameColumn::Chevaux_FraisMaladie, 0);
      return;
    case kRacingWeek:
      // work.trains stays false, so a racing week costs form and injury but trains no
      // characteristic.
      work.formCost = 5.5f;
      s.currentEndurance += (s.endurance - s.currentEndurance) * 0.2f;
      h.Set(GameColumn::Chevaux_Resistance, h.Float(GameColumn::Chevaux_Resistance) - youth);
      break;
    case kSpeedCanter: {
      bonus = BuildingTrainingBonus(server, kSpeedBuilding);
      // Fields in order: form cost, injury cost, trains, characteristic, gain, balanced.
      work = {0.25f, 0.4f, true, GameColumn::Chevaux_PuissanceCarac, 0.7f, true};
      const float f = 1.0f - s.quality - bonus;
      h.Set(GameColumn::Chevaux_Resistance, h.Float(GameColumn::Chevaux_Resistance) - youth * f);
      break;
    }
    case kEnduranceCanter:
      work = {0.35f, 0.3f, true, GameColumn::Chevaux_Endurance, 0.7f, true};
      break;
    case kAccelerationCanter:
      work = {0.3f, 0.25f, true, GameColumn::Chevaux_Acceleration, 0.9f, true};
      break;
    case kBehaviourWork:
      bonus = BuildingTrainingBonus(server, kBehaviourBuilding);
      work = {0.25f, 0.25f, true, GameColumn::Chevaux_Adaptabilite, 4.0f, false};
      break;
    case kTechniqueWork:
      work = {0.2f, 0.25f, true, GameColumn::Chevaux_Technique, 5.0f, false};
      break;
    default:
      // Any other code from 1 to 9 advances the horse's knowledge at small cost and trains
      // nothing; codes outside that range change nothing.
      if (activity < 1 || activity > 9) return;  // not an activity this step knows
      AdvanceKnowledge(server, h.Key());
      work.formCost = 0.15f;
      work.injuryCost = 0.2f;
      break;
  }
  DoWork(server, h, s, bonus, work);
}

// Marks the planning weeks p + 1 to p + weeks (around the ring) with the
// activity; past a whole ring every week is marked already.
void MarkWeeks(ZDServer& server, const std::vector<int32_t>& ring, int32_t offset, int32_t weeks, int32_t activity) {
  // Capping at the ring length keeps any week from being marked twice; i starts at 1, so the
  // current week stays as it is. Example: offset 68 and 3 weeks mark slots 69, 0 and 1.
  const int32_t count = std::min(weeks, kPlanningWeeks);
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t key = ring[static_cast<size_t>((offset + i) % kPlanningWeeks)];
    // Slots without a planning row hold 0 and are skipped.
    if (key > 0) server.Col(GameColumn::Planning_Activite).SetInt(key, ROW_KEY, activity);
  }
}

// The race entries the horse can no longer run go.
void DropEntriesWithin(ZDServer& server, int32_t horse, int32_t week, int32_t weeks) {
  TableBase* agenda = server.Col(GameColumn::Agenda_fkIDCheval).GetFirstTable();
  if (agenda == nullptr) return;
  // Entries whose race week falls within the coming weeks of the new injury or illness are
  // deleted.
  for (int32_t row : HorseRaceEntryRows(server, horse)) {
    if (static_cast<int64_t>(RaceEntryWeek(server, row, week)) <= static_cast<int64_t>(week) + weeks)
      agenda->DeleteRow(row, ROW_INDEX);
  }
}

// A new injury or illness of a horse that has neither and is not carrying a
// foal.
void IllnessAndInjury(ZDServer& server, const GameRow& h, const HorseWeekContext& ctx, const Feeding& feeding,
                      const std::vector<int32_t>& ring) {
  if (h.Int(GameColumn::Chevaux_bGrosse) != 0 || h.Int(GameColumn::Chevaux_Malade) != 0 ||
      h.Int(GameColumn::Chevaux_Blesse) != 0)
    return;
  const int32_t vet = h.Int(GameColumn::Chevaux_fkIDVeto);
  const int32_t fee = server.Col(GameColumn::Personnel_Ext_Tarif).GetInt(vet, ROW_KEY);
  // The injury chance in percent is the squared excess of load over resistance: an excess of 5
  // gives 25 %, and 10 or more gives certainty.
  const float excess = h.Float(GameColumn::Chevaux_Blessure) - h.Float(GameColumn::Chevaux_Resistance);
  int32_t weeks = 0;
  if (excess > 0.0f && sim::Uniform(0.0f, 100.0f) < excess * excess) {
    // The fee is combined by stable::AddMoney with 140 per point of excess.
    const int32_t cost = stable::AddMoney(fee, sim::TruncateToInt(140.0f * excess));
    h.Set(GameColumn::Chevaux_FraisMaladie, cost);
    const float care = ExternalSkill(server, GameColumn::Personnel_Ext_Soin_Blessures, vet);
    // Example: excess 6, care 60 and a draw of 30 give round(9 − 2) = 7 weeks; at least 1 week.
    weeks = std::max(sim::RoundToInt(1.5f * excess - care / sim::Uniform(20.0f, 40.0f)), 1);
    int32_t infirmary = 0;
    if (FindBuildingOfType(server, kBuildingInfirmary, nullptr, nullptr, &infirmary) != 0) {
      const int32_t built = server.Col(GameColumn::Batiments_fkIDBatiment).GetInt(infirmary, ROW_KEY);
      const float shortening = server.Col(GameColumn::Batiments_DB_BonusTrain).GetFloat(built, ROW_KEY);
      // Shortening 0.25 turns 7 weeks into round(5.25) = 5; still at least 1.
      weeks = std::max(sim::RoundToInt((1.0f - shortening) * static_cast<float>(weeks)), 1);
    }
    h.Set(GameColumn::Chevaux_Blesse, weeks);
    MarkWeeks(server, ring, ctx.offset, weeks, kInjured);
    const int32_t row = PostHorseInformation(server, kInjuryText, h.Key());
    if (row >= 0) server.Col(GameColumn::Informations_DataInt1).SetInt(row, ROW_INDEX, cost);
  } else if (sim::Fraction() < 0.01f + 0.001f * static_cast<float>(feeding.imbalances + feeding.strong)) {
    const int32_t severity = sim::RandomInt(20, 40);
    h.Set(GameColumn::Chevaux_Forme, h.Float(GameColumn::Chevaux_Forme) - static_cast<float>(severity));
    const int32_t cost = stable::AddMoney(fee, 7 * severity);
    h.Set(GameColumn::Chevaux_FraisMaladie, cost);
    const float care = ExternalSkill(server, GameColumn::Personnel_Ext_Soin_Maladies, vet);
    // Example: severity 30, care 40 and a draw of 20 give round(6 − 2) = 4 weeks.
    weeks = std::max(sim::RoundToInt(0.2f * static_cast<float>(severity) - care / sim::Uniform(20.0f, 40.0f)), 1);
    h.Set(GameColumn::Chevaux_Malade, weeks);
    MarkWeeks(server, ring, ctx.offset, weeks, kIll);
    const int32_t row = PostHorseInformation(server, kIllnessText, h.Key());
    if (row >= 0) server.Col(GameColumn::Informations_DataInt1).SetInt(row, ROW_INDEX, cost);
  } else {
    return;
  }
  // Runs only after an injury or illness.
  DropEntriesWithin(server, h.Key(), ctx.week, weeks);
}

}  // namespace

void RunManagedWeek(ZDServer& server, int32_t horse, const HorseWeekContext& ctx, int32_t age, bool birthday) {
  const GameRow h(server, horse);
  // The horse's planning ring by key: nothing below refilters the planning,
  // but keys stay right whatever does.
  server.FilterPlanning(horse);
  std::vector<int32_t> ring(kPlanningWeeks, 0);
  Join& planningKeys = server.Col(GameColumn::Planning_Planning_ID);
  // With fewer than 70 planning rows, the remaining slots keep 0, which the marking and the final
  // reset skip.
  const int32_t rows = std::min(planningKeys.GetNumRows(), kPlanningWeeks);
  for (int32_t i = 0; i < rows; ++i) ring[static_cast<size_t>(i)] = planningKeys.GetInt(i, ROW_INDEX);
  const GameRow settings(server, ring[0]);

  float hoof = h.Float(GameColumn::Chevaux_QualiteSabots);
  int32_t hoofWeeks = h.Int(GameColumn::Chevaux_AgeSabots);
  // ctx.offset must lie between 0 and 69; it picks this week's planning row.
  const GameRow thisWeek(server, ring[static_cast<size_t>(ctx.offset)]);
  const int32_t activity = thisWeek.Int(GameColumn::Planning_Activite);
  const float startForm = h.Float(GameColumn::Chevaux_Forme);
  const double lastDuration = settings.Int(GameColumn::Planning_Duree_Activite);
  // Repeating last week's activity extends its run (3 becomes 4); any change starts again at 1.
  const int32_t duration =
      activity == settings.Int(GameColumn::Planning_Activite_Precedente) ? sim::TruncateToInt(lastDuration + 1) : 1;

  // Illness and injury count down.
  for (GameColumn weeks : {GameColumn::Chevaux_Malade, GameColumn::Chevaux_Blesse}) {
    const int32_t left = h.Int(weeks);
    if (left == 0) continue;
    h.Set(weeks, left - 1);
    if (left - 1 == 0) PostHorseInformation(server, kCuredText, horse);
  }

  float quality = 0.0f;
  const Feeding feeding = WeighFeeding(server, h, quality);

  // The lad's skill and morale, the training centre and the owner's own
  // attention make the week's training better.
  if (activity >= kRest && activity <= kTechniqueWork) {
    const int32_t trainer = settings.Int(GameColumn::Planning_TypeEntraineur);
    // Training-centre weeks ignore the lad and his skill.
    const int32_t lad = trainer == kTrainingCentre ? 0 : settings.Int(GameColumn::Planning_fkIDLad);
    if (lad != 0) {
      const float skill = static_cast<float>(server.Col(kLadSkills[activity - kRest]).GetInt(lad, ROW_KEY));
      const float morale = server.Col(GameColumn::Personnel_Int_Moral).GetFloat(lad, ROW_KEY);
      // Skill 60 and morale 70 add 60 × 1.2 / 333 ≈ 0.22.
      quality += skill * (1.0f + (morale - 50.0f) * 0.01f) / 333.0f;
    }
    // The centre's 0.1 applies only when the horse's place has a training centre.
    if (trainer == kTrainingCentre &&
        server.Col(GameColumn::Lieux_fkszID_ET_CentreEntrainement).GetInt(ctx.place, ROW_KEY) != 0)
      quality += 0.1f;
    if (IsOwnerManaged(server, kOwnerTraining, horse) != 0) quality += 0.1f;
  }

  // Visits run before the activity, so a new hoof quality and the osteopath's lower injury load
  // already count this week.
  CareVisits(server, h, ctx, feeding, hoof, hoofWeeks);

  ActivityState s{};
  s.discipline = h.Float(GameColumn::Chevaux_Discipline);
  s.endurance = h.Float(GameColumn::Chevaux_Endurance);
  s.form = h.Float(GameColumn::Chevaux_Forme);
  s.injury = h.Float(GameColumn::Chevaux_Blessure);
  s.currentEndurance = h.Float(GameColumn::Chevaux_EnduranceActuelle);
  s.startForm = startForm;
  s.hoof = hoof;
  s.quality = quality;
  s.age = age;
  s.duration = duration;
  // The activity works on copies that are written back together afterwards.
  ApplyActivity(server, h, ctx, activity, s);
  h.Set(GameColumn::Chevaux_Forme, s.form);
  h.Set(GameColumn::Chevaux_Blessure, s.injury);
  h.Set(GameColumn::Chevaux_EnduranceActuelle, s.currentEndurance);

  if (birthday) {
    h.Set(GameColumn::Chevaux_NbPassages_MF, 0);
    // Old horses retire on their birthday, surely from 19 years.
    if (age > 14 && sim::Fraction() < static_cast<float>(age - 14) * 0.25f)
      h.Set(GameColumn::Chevaux_bFantome, kRetired);
  }

  // The farrier's work wears off over eight weeks.
  if (hoofWeeks != 0) {
    // Hoof quality loses 15 % each week while the count runs: 0.2 becomes 0.17; once the count
    // reaches zero, it drops to 0.
    hoof *= 0.85f;
    --hoofWeeks;
  } else {
    hoof = 0.0f;
  }

  // Runs after the activity, so the week's injury load decides the injury chance.
  IllnessAndInjury(server, h, ctx, feeding, ring);

  h.Set(GameColumn::Chevaux_QualiteSabots, hoof);
  h.Set(GameColumn::Chevaux_AgeSabots, hoofWeeks);
  // These are compared next week to extend or restart the run.
  settings.Set(GameColumn::Planning_Activite_Precedente, activity);
  settings.Set(GameColumn::Planning_Duree_Activite, duration);
  // The week that becomes the farthest of the ring defaults to rest.
  const int32_t farthest = ring[static_cast<size_t>((ctx.offset + kPlanningWeeks - 1) % kPlanningWeeks)];
  if (farthest > 0) SetRestActivity(server, farthest);
}
