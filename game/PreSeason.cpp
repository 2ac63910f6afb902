// The pre-season history of a new career game.
#include "game/PreSeason.h"

#include <vector>

#include "game/GameRow.h"
#include "game/HorseLevel.h"
#include "game/HorseValue.h"
#include "game/RaceEntries.h"
#include "game/SeasonResults.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"
#include "script/ScriptArgList.h"

namespace {

constexpr int32_t kWeeks = 52;
// The first notice shows 0.15 and the last week's notice 0.15 + 0.6 = 0.75.
constexpr float kFirstProgress = 0.15f;
constexpr float kProgressSpan = 0.6f;

// The horses that race: with a stable, not boarded, not ghosts. Leaves the
// horse filter selecting them.
std::vector<int32_t> RacingHorses(ZDServer& server) {
  // Filtered anew each time, because the weekly simulation and the rankings may change which
  // horses race.
  server.ResetHorseFilter();
  server.FilterHorses();
  return stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
}

// Changes only the progress (argument 2), keeping the kind and text set by the first notice;
// nothing is posted when there are no notice arguments.
void PostProgress(ZDServer& server, float progress) {
  ScriptArgList* notice = server.NoticeArguments();
  if (notice == nullptr) return;
  notice->At(2)->SetFloat(progress);
  server.PostNotice(*notice);
}

}  // namespace

void PreSeason(ZDServer& server) {
  Join& currentWeek = server.Col(GameColumn::GameInfo_CurrentWeek);
  int32_t week = currentWeek.GetInt(0, ROW_INDEX);

  if (ScriptArgList* notice = server.NoticeArguments()) {
    notice->At(0)->SetString("Loading");
    notice->At(1)->SetString(stable::LocalString(server, kLoadingText));
    notice->At(2)->SetFloat(kFirstProgress);
    notice->SetCount(3);
    server.PostNotice(*notice);
  }

  for (int32_t i = 0; i < kWeeks; ++i) {
    // The week's races are simulated before the week advances, so results land in the week just
    // played.
    Ecurie_SimuleCoursesNonJouees(server);
    // Weeks run 0 to 51; a week read outside that range is brought back in.
    week = static_cast<int32_t>(((static_cast<int64_t>(week) + 1) % kWeeks + kWeeks) % kWeeks);
    currentWeek.SetInt(0, ROW_INDEX, week);

    for (int32_t horse : RacingHorses(server)) {
      const GameRow h(server, horse);
      // Each racing horse is one week further from its last race before its level is updated.
      h.Set(GameColumn::Chevaux_DernCrs_Sem, static_cast<double>(h.Int(GameColumn::Chevaux_DernCrs_Sem)) + 1.0);
      UpdateHorseLevel(server, horse, 0);
    }
    RecomputeAnnualGains(server);
    const bool last = i == kWeeks - 1;
    // Only after the last week are values set, and the record value starts equal to the value.
    if (last) {
      for (int32_t horse : RacingHorses(server)) {
        const GameRow h(server, horse);
        const int32_t value = HorseValue(server, horse);
        h.Set(GameColumn::Chevaux_ValeurPrix, value);
        h.Set(GameColumn::Chevaux_RecordValeurPrix, value);
      }
    }
    // Rankings are worked out every week, with the flag raised only on the last.
    SeasonRankings(server, last ? 1 : 0);
    PostProgress(server, kFirstProgress + kProgressSpan * static_cast<float>(i) / static_cast<float>(kWeeks - 1));
  }

  // A past of prize money for every stable.
  Join& annual = server.Col(GameColumn::Ecurie_GainsAnnee);
  Join& total = server.Col(GameColumn::Ecurie_GainsTotaux);
  for (int32_t stableKey : stable::VisibleKeys(server, GameColumn::Ecurie_Ecurie_ID)) {
    // Example: 10000 in annual gains with a factor of 2.5 gives a past total of 25000, truncated
    // to an integer.
    const float factor = sim::Uniform(1.3f, 10.0f);
    total.SetInt(stableKey, ROW_KEY,
                 sim::TruncateToInt(static_cast<double>(annual.GetInt(stableKey, ROW_KEY)) * factor));
  }
}
