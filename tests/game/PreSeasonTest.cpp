// The pre-season history of a new career game: 52 weeks of quick races,
// levels, annual gains, values and rankings, reported to the loading screen.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/PreSeason.h"
#include "game/RaceEntries.h"
#include "gui/GuiManager.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

class PreSeasonTest : public StableFixture {
protected:
  // The server is rebuilt on the application's script program and GUI,
  // whose root notes every "Loading" notice.
  void SetUp() override {
    StableFixture::SetUp();
    {
      WorkingFolder here(folder_.path);
      std::filesystem::copy_file(TestScript("loading.bnd"), folder_ / "loading.bnd");
      program_ = std::make_unique<Parser>("loading.bnd", "loading.bxe", 0x8000, 4096, 4096, nullptr, true);
    }
    ASSERT_TRUE(program_->Ok());
    gui_ = std::make_unique<GuiManager>();
    gui_->Bind(program_->Program());
    program_->RegisterNative(this, "NoteProgress", &NoteProgress);
    rig_->server.reset();
    rig_->server = std::make_unique<ZDServer>(nullptr, &rig_->console, &rig_->databases, program_.get(),
                                              &rig_->random, &rig_->shell, gui_.get(), 1);
    UseTexts();
    ASSERT_EQ(program_->Call("Main", 0, nullptr, nullptr), 0);
    Empty("News");
    Empty("GainsMaxGrp");
    const int32_t maxima[5] = {20000, 50000, 150000, 500000, 1000000};
    for (int32_t k = 1; k <= 5; ++k) Add("GainsMaxGrp", k, {{"GainsMax", maxima[k - 1]}});
    Empty("Prix_Cheval");
    for (int32_t k = 1; k <= 10; ++k)
      Add("Prix_Cheval", k,
          {{"Gallop_15", 1000 * k}, {"Gallop_5min", 1500 * k}, {"Trot_14", 800 * k}, {"Trot_5min", 1200 * k}});
  }
  void TearDown() override {
    rig_.reset();
    gui_.reset();
    program_.reset();
    StableFixture::TearDown();
  }

  static int NoteProgress(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
    auto* self = static_cast<PreSeasonTest*>(holder);
    self->texts_.push_back(NativeText(vm, 0));
    self->progress_.push_back(NativeFloat(vm, 1));
    result->SetInt(0);
    return 0;
  }

  ScratchDir folder_;
  std::unique_ptr<Parser> program_;
  std::unique_ptr<GuiManager> gui_;
  std::vector<std::string> texts_;
  std::vector<float> progress_;
};

TEST_F(PreSeasonTest, LoadingNoticesRunFromFifteenToSeventyFivePercent) {
  Set("GameInfo", 1, {{"CurrentWeek", 7}});
  PreSeason(server());
  EXPECT_EQ(Int("GameInfo", 1, "CurrentWeek"), 7);
  ASSERT_EQ(progress_.size(), 53u);
  EXPECT_EQ(texts_, std::vector<std::string>(53, "L1751"));
  EXPECT_FLOAT_EQ(progress_[0], 0.15f);
  for (int32_t i = 0; i < 52; ++i) EXPECT_NEAR(progress_[i + 1], 0.15 + 0.6 * i / 51.0, 1e-6) << i;
  EXPECT_NEAR(progress_[2], 0.1618, 1e-4);
  EXPECT_FLOAT_EQ(progress_.back(), 0.75f);
}

// Two unwatched races in a season of gallopers: the runners' results make
// their annual gains, levels and values; the season's rankings give news
// only once, for the initial top ten; the stables get a past.
TEST_F(PreSeasonTest, ASeasonOfQuickRacesLeavesResultsValuesAndRankings) {
  // Week 50 to week 49: race 61 is run in the last pass.
  Set("GameInfo", 1, {{"GameType", 0}, {"CurrentWeek", 50}});
  Empty("Planning_Annee");
  for (int32_t race : {60, 61})
    Add("Planning_Annee", race,
        {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2},
         {"Crs_Gain", 10000}, {"Semaine", race == 60 ? 2 : 49}, {"IndexReunion", race - 53}});
  Empty("ChancesDePlace");
  Add("ChancesDePlace", 1, {{"Difference", 100.0}, {"Rate", 7.0}});
  for (int32_t h = 300; h < 320; ++h)
    AddHorse(h, 2 + h % 3,
             {{"Age", 5}, {"fkIDRace", 1}, {"DernCrs_Sem", 10}, {"fkIDNiveauCourse", 2}, {"Gains", 30000},
              {"PuissanceCarac", 40}, {"Endurance", 40}, {"Acceleration", 40}});
  // A rich trotter that never races, a boarder and a ghost.
  AddHorse(330, 2, {{"Age", 6}, {"fkIDRace", 2}, {"DernCrs_Sem", 10}, {"Gains", 700000}, {"fkIDNiveauCourse", 1}});
  table("Chevaux").GetColumn(table("Chevaux").GetColumnIndex("Nom"))->SetString(table("Chevaux").KeyToRow(330),
                                                                                 "Trotteur Riche");
  AddHorse(331, 2, {{"Age", 6}, {"fkIDRace", 1}, {"DernCrs_Sem", 10}, {"bEnPension", 1}, {"ValeurPrix", 123}});
  AddHorse(332, 3, {{"Age", 6}, {"fkIDRace", 1}, {"DernCrs_Sem", 10}, {"bFantome", 1}, {"ValeurPrix", 123}});

  PreSeason(server());

  EXPECT_EQ(Int("GameInfo", 1, "CurrentWeek"), 50);
  for (int32_t race : {60, 61}) EXPECT_NE(Int("Planning_Annee", race, "fkIDChev_1"), 0) << race;
  int32_t winners = 0;
  for (int32_t h = 300; h < 320; ++h) {
    int32_t expected = 0;
    for (int32_t race : {60, 61})
      for (int32_t p = 1; p <= 6; ++p)
        if (Int("Planning_Annee", race, ("fkIDChev_" + std::to_string(p)).c_str()) == h)
          expected += static_cast<int32_t>(std::lround(server().PrizeShare(p - 1) * 10000.0f));
    EXPECT_EQ(Int("Chevaux", h, "GainsAnnee"), expected) << h;
    winners += expected > 0 ? 1 : 0;
    EXPECT_EQ(Int("Chevaux", h, "ValeurPrix"), Int("Chevaux", h, "RecordValeurPrix")) << h;
    EXPECT_GT(Int("Chevaux", h, "ValeurPrix"), 0) << h;
  }
  EXPECT_GE(winners, 6);
  EXPECT_EQ(Int("Chevaux", 330, "DernCrs_Sem"), 62);
  EXPECT_EQ(Int("Chevaux", 330, "fkIDNiveauCourse"), 5);
  for (int32_t h : {331, 332}) {
    EXPECT_EQ(Int("Chevaux", h, "DernCrs_Sem"), 10) << h;
    EXPECT_EQ(Int("Chevaux", h, "ValeurPrix"), 123) << h;
  }

  // Rankings give news in the last pass only: the jockeys and stables that
  // climbed with race 61, never the level-5 horse, first from the start.
  const std::vector<std::string> news = News();
  EXPECT_FALSE(news.empty());
  for (const std::string& n : news) {
    EXPECT_EQ(n.rfind("176:", 0), 0u) << n;
    EXPECT_EQ(n.find("Trotteur Riche"), std::string::npos) << n;
  }
  EXPECT_EQ(Int("Top10", 1, "fkIDCheval"), 330);

  Table& stables = table("Ecurie");
  for (int32_t r = 0; r < stables.GetNumRows(); ++r) {
    const int32_t key = stables.RowToKey(r);
    const double annual = Int("Ecurie", key, "GainsAnnee");
    const int32_t total = Int("Ecurie", key, "GainsTotaux");
    EXPECT_GE(total, static_cast<int32_t>(annual * 1.3) - 1) << key;
    EXPECT_LE(total, static_cast<int32_t>(annual * 10.0)) << key;
    if (annual > 0) {
      EXPECT_GT(total, annual) << key;
    }
  }
}

}  // namespace
