// Horse sales: the sale's horses and invitations, the bidders, the opening of
// each horse, bids and reaction times, the ends of a horse's sale and of the
// whole sale, and the natives that run it from a script.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/AuctionNatives.h"
#include "game/Auctions.h"
#include "game/HorseValue.h"
#include "gui/GuiManager.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

class AuctionsTest : public StableFixture {
protected:
  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
    GiveBoxes();
    Empty("Planning_Annee");
    Empty("Prix_Cheval");
    for (int32_t k = 1; k <= 10; ++k)
      Add("Prix_Cheval", k,
          {{"Gallop_15", 40000 * k}, {"Gallop_5min", 60000 * k}, {"Trot_14", 30000 * k}, {"Trot_5min", 50000 * k}});
  }

  // A horse of the sale: three years old, no stable, fit for class 4.
  void AddSaleHorse(int32_t key, Cells cells = {}) {
    Add("Chevaux", key,
        {{"fkIDEcurie", 0}, {"fkIDSexe", 1}, {"Age", 3}, {"fkIDRace", 1}, {"fkIDNiveauCourse", 4},
         {"PuissanceCarac", 60}, {"Endurance", 60}, {"Acceleration", 60}, {"fkIDVente_Type", 1}});
    Set("Chevaux", key, cells);
  }
  // One box building: two free box places for the horses the player wins.
  void GiveBoxes() {
    Add("Batiments_DB", 1, {{"Type", 4}});
    Add("Batiments", 1, {{"fkIDBatiment", 1}});
  }

  // Lets the horse accessors reach every horse, as the sale's operations do.
  void SeeAllHorses() {
    server().ResetHorseFilter();
    server().horseFilter.boarding = 2;
    server().horseFilter.ghost = 4;
    server().horseFilter.ownedOnly = 0;
    server().FilterHorses();
  }

  AuctionState& auction() { return server().auction; }
  // The state of a horse's sale before any bid: computer bidders' limits
  // and reactions by index, the others unable to bid.
  void Prepare(int32_t opening, int32_t step, std::vector<std::pair<int32_t, int32_t>> limits,
               std::vector<std::pair<int32_t, int32_t>> reactions = {}) {
    AuctionState& a = auction();
    a = AuctionState();
    a.startAmount = a.currentBid = opening;
    a.step = step;
    a.activeBidders = AuctionState::kBidders;
    for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) {
      a.reactions[i] = 1000;
      a.budgets[i] = 1000000;
      a.texts[i] = 163 + i % 4;
    }
    for (auto [i, limit] : limits) a.limits[i] = limit;
    for (auto [i, reaction] : reactions) a.reactions[i] = reaction;
  }

  std::vector<int32_t> SaleHorses() {
    std::vector<int32_t> keys;
    Table& t = table("Chevaux");
    for (int32_t r = 0; r < t.GetNumRows(); ++r)
      if (!t.IsRowDeleted(r) && Int("Chevaux", t.RowToKey(r), "fkIDVente_Type") == 1) keys.push_back(t.RowToKey(r));
    return keys;
  }
  std::vector<std::string> BidderNames() {
    std::vector<std::string> names;
    Table& t = table("AcheteursEnchere");
    for (int32_t r = 0; r < t.GetNumRows(); ++r) names.push_back(Text("AcheteursEnchere", t.RowToKey(r), "Name"));
    return names;
  }
};

TEST_F(AuctionsTest, StepIsSevenPercentOfTheOpeningPriceRoundedDown) {
  const struct {
    int32_t opening, step;
  } cases[] = {
      {100000, 7000},        // not above 100,000: to a multiple of 10
      {100001, 7000},        // 7000.07, to 100
      {150700, 10500},       // 10549, to 100
      {99990, 6990},         // 6999.3, to 10
      {1234, 80},            // 86.38, to 10
      {2000000000, 140000000},
      // A cheap horse's step never rounds down to 0.
      {140, 10},
      {0, 10},
  };
  for (const auto& c : cases) {
    auction().startAmount = c.opening;
    EXPECT_EQ(GetPasFromMontant(server()), c.step) << c.opening;
    EXPECT_EQ(auction().step, c.step) << c.opening;
  }
}

// The share and the bidders' factors and reaction times of seed 2024 after
// the value's draw, from tests/game/auction_reference.py.
TEST_F(AuctionsTest, OpeningPriceLimitsAndReactionsFollowTheDraws) {
  const float share = 0.42772302f;
  const struct {
    float factor;
    int32_t reaction;
  } bidders[AuctionState::kComputerBidders] = {
      {0.74069947f, 1334},   {0.850386024f, 2720}, {1.01829588f, 2403},  {0.949961841f, 2149},
      {0.741776764f, 1749},  {0.917053699f, 1704}, {0.919327378f, 3961}, {0.677681804f, 4751},
      {0.600000024f, 4964},  {0.912115812f, 3275}, {0.85118258f, 2700},  {0.600000024f, 4599},
      {1.04401684f, 4038},   {0.600000024f, 3133}, {1.03293252f, 4787},  {0.828012943f, 3590},
      {0.600000024f, 4798},  {0.899990797f, 3250}, {0.853325009f, 1582},
  };
  AddSaleHorse(1);
  for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) auction().budgets[i] = 10000000;
  auction().budgets[3] = 5000;  // the budget caps the limit
  auction().lastBidder = 4;
  auction().bidMade = 1;
  auction().elapsed = 777;

  SeeAllHorses();
  platform::CrtSrand(2024);
  const int32_t value = HorseValue(server(), 1);
  ASSERT_GT(value, 100000);
  platform::CrtSrand(2024);
  const int32_t opening = InitEnchereMontant(server(), 1);

  const int32_t raw = static_cast<int32_t>(static_cast<double>(value) * share);
  EXPECT_EQ(opening, raw > 100000 ? raw / 100 * 100 : raw / 10 * 10);
  const AuctionState& a = auction();
  EXPECT_EQ(a.saleValue, value);
  EXPECT_EQ(a.startAmount, opening);
  EXPECT_EQ(a.currentBid, opening);
  EXPECT_EQ(a.bidMade, 0);
  EXPECT_EQ(a.elapsed, 0);
  EXPECT_EQ(a.lastBidder, -1);
  EXPECT_EQ(a.activeBidders, 20);
  for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) {
    const int32_t limit = static_cast<int32_t>(static_cast<double>(value) * bidders[i].factor);
    EXPECT_EQ(a.limits[i], i == 3 ? 5000 : limit) << i;
    EXPECT_EQ(a.reactions[i], bidders[i].reaction) << i;
  }
}

TEST_F(AuctionsTest, FirstBidIsTheOpeningPriceAndNobodyOutbidsHimself) {
  // 1.05 x (100,000 + 7,000) = 112,350: bidder 0 can follow, bidder 1 not.
  Prepare(100000, 7000, {{0, 112350}, {1, 112349}, {2, 200000}});
  auction().elapsed = 500;
  EXPECT_EQ(Surenchere(server(), AuctionState::kPlayer), 100000);
  EXPECT_EQ(auction().bidMade, 1);
  EXPECT_EQ(auction().lastBidder, 19);
  EXPECT_EQ(auction().elapsed, 0);
  EXPECT_EQ(auction().activeBidders, 3);  // the player and bidders 0 and 2

  auction().elapsed = 300;
  EXPECT_EQ(Surenchere(server(), AuctionState::kPlayer), 100000);
  EXPECT_EQ(auction().elapsed, 300);

  EXPECT_EQ(Surenchere(server(), 0), 107000);
  EXPECT_EQ(auction().lastBidder, 0);
  EXPECT_EQ(auction().activeBidders, 2);  // 119,700 leaves bidder 0 behind

  for (int32_t bad : {-1, 20, 0x7FFFFFFF}) {
    EXPECT_EQ(Surenchere(server(), bad), 107000);
    EXPECT_EQ(auction().lastBidder, 0);
  }
  EXPECT_NE(log_->text.find("Surenchere: no bidder 20"), std::string::npos);
}

TEST_F(AuctionsTest, ComputerBiddersBidOnceTheirReactionTimeHasPassed) {
  // Bidder 2's limit is exactly 1.05 x (10,000 + 1,000); bidder 7 is ready
  // first but cannot follow.
  Prepare(10000, 1000, {{2, 11550}, {5, 50000}, {7, 11549}}, {{2, 3000}, {5, 4000}, {7, 1000}});
  EXPECT_EQ(EnchereTempsEcoule(server(), 2000), 10000);
  EXPECT_EQ(auction().lastBidder, -1);
  EXPECT_EQ(auction().elapsed, 2000);

  platform::CrtSrand(99);
  EXPECT_EQ(EnchereTempsEcoule(server(), 1000), 10000);  // the first bid: the opening price
  EXPECT_EQ(auction().lastBidder, 2);
  EXPECT_EQ(auction().elapsed, 0);
  EXPECT_EQ(auction().activeBidders, 3);
  // The two who can follow think again: 1000 + [0, 990 x (11 - 3)].
  platform::CrtRandom draws(99);
  EXPECT_EQ(auction().reactions[2], 1000 + draws.Next() % 7921);
  EXPECT_EQ(auction().reactions[5], 1000 + draws.Next() % 7921);
  EXPECT_EQ(auction().reactions[7], 1000);

  // From 10,000 on nobody reacts and nothing is drawn.
  const uint32_t state = platform::ProcessRandom().State();
  EXPECT_EQ(EnchereTempsEcoule(server(), 10000), 10000);
  EXPECT_EQ(auction().lastBidder, 2);
  EXPECT_EQ(platform::ProcessRandom().State(), state);

  // Below it, bidder 5 outbids bidder 2, who then drops out.
  auction().elapsed = 0;
  EXPECT_EQ(EnchereTempsEcoule(server(), 9000), 11000);
  EXPECT_EQ(auction().lastBidder, 5);
  EXPECT_EQ(auction().activeBidders, 2);
}

TEST_F(AuctionsTest, EndOfAHorsesSaleByItsLastBidder) {
  const int32_t playerStable = Int("Joueurs", 1, "fkIDEcurie");
  // Computer bidder 4 carries no stable's name: a computer stable (3 or 4
  // in the sample) is drawn for the horse.
  constexpr int32_t kComputerStable = -2;
  const struct {
    int32_t lastBidder;
    int32_t stable, saleType, budget4, plannings;
  } cases[] = {
      {19, playerStable, 0, 1000000, 70},
      {4, kComputerStable, 0, 1000000 - 129629, 0},  // 1.05 x 123,457 = 129,629.85
      {-1, 0, 1, 1000000, 0},
  };
  for (const auto& c : cases) {
    EmptyStable();
    GiveBoxes();
    AddSaleHorse(1);
    Prepare(100000, 7000, {});
    auction().currentBid = 123457;
    auction().lastBidder = c.lastBidder;
    EXPECT_EQ(FinEnchere(server(), 1), c.lastBidder);
    if (c.stable == kComputerStable) {
      const int32_t stable = Int("Chevaux", 1, "fkIDEcurie");
      EXPECT_TRUE(stable == 3 || stable == 4) << stable;
    } else {
      EXPECT_EQ(Int("Chevaux", 1, "fkIDEcurie"), c.stable) << c.lastBidder;
    }
    EXPECT_EQ(Int("Chevaux", 1, "fkIDVente_Type"), c.saleType) << c.lastBidder;
    EXPECT_EQ(auction().budgets[4], c.budget4) << c.lastBidder;
    EXPECT_EQ(Rows("Planning"), c.plannings) << c.lastBidder;
  }
}

// The player's stable has two box places. With both taken his bid is
// refused (a computer bidder still bids); a horse he won after his stable
// filled up does not go into it and stays unsold.
TEST_F(AuctionsTest, ThePlayerBidsAndWinsOnlyWithAFreeBoxPlace) {
  const int32_t playerStable = Int("Joueurs", 1, "fkIDEcurie");
  AddSaleHorse(1);
  AddHorse(20, playerStable);
  AddHorse(21, playerStable);
  Prepare(100000, 7000, {{0, 200000}});
  log_->Clear();
  EXPECT_EQ(Surenchere(server(), AuctionState::kPlayer), 100000);
  EXPECT_EQ(auction().bidMade, 0);
  EXPECT_EQ(auction().lastBidder, -1);
  EXPECT_NE(log_->text.find("Surenchere: the player has no free box place"), std::string::npos) << log_->text;
  EXPECT_EQ(Surenchere(server(), 0), 100000);
  EXPECT_EQ(auction().lastBidder, 0);

  // A place is free when he bids; his stable is full when the sale closes.
  table("Chevaux").DeleteRow(21, ROW_KEY);
  table("Chevaux").DeleteNow();
  EXPECT_EQ(Surenchere(server(), AuctionState::kPlayer), 107000);
  EXPECT_EQ(auction().lastBidder, 19);
  AddHorse(21, playerStable);
  EXPECT_EQ(FinEnchere(server(), 1), -1);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDEcurie"), 0);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDVente_Type"), 1);
  EXPECT_EQ(Rows("Planning"), 0);
  EXPECT_NE(log_->text.find("FinEnchere: the player has no free box place for horse 1; it stays unsold"),
            std::string::npos)
      << log_->text;
}

TEST_F(AuctionsTest, EarlyEndGoesToTheHighestLimitTheLaterOnATie) {
  AddSaleHorse(1);
  Prepare(100000, 7000, {{3, 123457}, {7, 123457}, {10, 123456}});
  int32_t winner = -5, price = -5;
  FinAnticipeeEnchere(server(), 1, &winner, &price);
  EXPECT_EQ(winner, 7);
  EXPECT_EQ(price, 129629);
  EXPECT_EQ(auction().budgets[7], 1000000 - 129629);
  EXPECT_EQ(auction().budgets[3], 1000000);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDVente_Type"), 0);
  EXPECT_NE(Int("Chevaux", 1, "fkIDEcurie"), 0);

  // 1.05 x the limit would pass the bidder's budget: it pays what it holds.
  AddSaleHorse(2);
  Prepare(100000, 7000, {{5, 100000}});
  auction().budgets[5] = 100000;
  FinAnticipeeEnchere(server(), 2, &winner, &price);
  EXPECT_EQ(winner, 5);
  EXPECT_EQ(price, 100000);
  EXPECT_EQ(auction().budgets[5], 0);
}

// A horse won by a bidder in a computer stable's name joins that stable.
TEST_F(AuctionsTest, AStableBiddersHorseJoinsItsStable) {
  AddSaleHorse(1);
  platform::CrtSrand(7);
  InitEnchere(server());
  const std::vector<std::string> names = BidderNames();
  ASSERT_EQ(names.size(), 19u);
  Prepare(100000, 7000, {});
  auction().currentBid = 100000;
  auction().lastBidder = 0;
  FinEnchere(server(), 1);
  const int32_t stable = Int("Chevaux", 1, "fkIDEcurie");
  EXPECT_EQ(Text("Ecurie", stable, "Nom"), names[0]);
  EXPECT_EQ(Int("Ecurie", stable, "fkIDPlayer"), 0);
}

TEST_F(AuctionsTest, BiddersGetStableOrPersonNamesBudgetsAndTexts) {
  // Three horses for sale (one boarded, one of a stable); a ghost for sale
  // and a horse not for sale do not count.
  AddSaleHorse(1);
  AddSaleHorse(2, {{"bEnPension", 1}, {"Age", 6}});
  AddSaleHorse(3, {{"fkIDEcurie", 2}, {"fkIDRace", 2}});
  AddSaleHorse(4, {{"bFantome", 1}});
  AddSaleHorse(5, {{"fkIDVente_Type", 0}});
  // Three computer stables' names, one of them also a player's stable's:
  // three bidders get stable names (the players' stables bid for no one).
  Add("Ecurie", 5, {});
  table("Ecurie").GetColumn(table("Ecurie").GetColumnIndex("Nom"))->SetString(table("Ecurie").KeyToRow(5), "Ecurie du Lac");

  server().ResetHorseFilter();
  server().horseFilter.boarding = 2;
  server().horseFilter.ownedOnly = 0;
  server().FilterHorses();
  platform::CrtSrand(31);
  int64_t sum = 0;
  for (int32_t h : {1, 2, 3}) sum += HorseValue(server(), h);
  const double b = 4.0 * static_cast<double>(sum / 3);
  ASSERT_GT(b, 0.0);

  platform::CrtSrand(31);
  InitEnchere(server());
  const std::vector<std::string> names = BidderNames();
  ASSERT_EQ(names.size(), 19u);
  const std::set<std::string> stables = {"Ecurie du Lac", "Ecurie Belle Rive", "Les Trois Fers"};
  EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3), stables);
  for (size_t i = 3; i < names.size(); ++i) EXPECT_NE(names[i].find(' '), std::string::npos) << names[i];
  std::set<int32_t> budgets;
  for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) {
    EXPECT_GE(auction().budgets[i], static_cast<int32_t>(0.8 * b)) << i;
    EXPECT_LE(auction().budgets[i], static_cast<int32_t>(1.2 * b)) << i;
    budgets.insert(auction().budgets[i]);
  }
  EXPECT_GT(budgets.size(), 10u);
  for (int32_t t : auction().texts) {
    EXPECT_GE(t, 163);
    EXPECT_LE(t, 166);
  }

  // With ten stable names or more, the first ten bidders bid for stables;
  // the earlier bidders are gone.
  for (int32_t k = 6; k <= 12; ++k) {
    Add("Ecurie", k, {});
    Table& e = table("Ecurie");
    e.GetColumn(e.GetColumnIndex("Nom"))->SetString(e.KeyToRow(k), ("Stable " + std::to_string(k)).c_str());
  }
  InitEnchere(server());
  const std::vector<std::string> again = BidderNames();
  ASSERT_EQ(again.size(), 19u);
  std::set<std::string> first(again.begin(), again.begin() + 10);
  EXPECT_EQ(first.size(), 10u);
  for (const std::string& n : first)
    EXPECT_TRUE(stables.count(n) == 1 || n.rfind("Stable ", 0) == 0) << n;
}

TEST_F(AuctionsTest, NoHorseForSaleGivesEveryBidderAnEmptyBudget) {
  AddSaleHorse(1, {{"fkIDVente_Type", 2}});
  for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) auction().budgets[i] = 55;
  InitEnchere(server());
  for (int32_t budget : auction().budgets) EXPECT_EQ(budget, 0);
  EXPECT_EQ(BidderNames().size(), 19u);
}

TEST_F(AuctionsTest, EndOfTheSaleDeletesTheUnsoldHorses) {
  AddSaleHorse(1);
  AddSaleHorse(2, {{"bEnPension", 1}, {"fkIDEcurie", 3}});
  AddSaleHorse(3, {{"fkIDVente_Type", 0}});
  AddSaleHorse(4, {{"fkIDVente_Type", 2}, {"fkIDEcurie", 1}});
  FinCompleteEnchere(server());
  EXPECT_EQ(table("Chevaux").GetNumRows(), 2);  // made final
  EXPECT_EQ(Int("Chevaux", 3, "Cheval_ID"), 3);
  EXPECT_EQ(Int("Chevaux", 4, "Cheval_ID"), 4);
  EXPECT_TRUE(SaleHorses().empty());
}

TEST_F(AuctionsTest, ThePlayerIsInvitedTheWeekBeforeOrReminded) {
  Add("Planning_Annee", 7, {{"eEvenementType", 1}, {"Semaine", 10}});
  Add("Planning_Annee", 8, {{"eEvenementType", 2}, {"Semaine", 10}});
  Add("Planning_Annee", 9, {{"eEvenementType", 1}, {"Semaine", 0}});

  AnnounceNextSale(server(), 9);
  ASSERT_EQ(Rows("Annonces"), 1);
  const int32_t advert = table("Annonces").RowToKey(0);
  EXPECT_EQ(Int("Annonces", advert, "eType"), 4);
  EXPECT_EQ(Int("Annonces", advert, "fkIDformated_Text"), 150);
  EXPECT_EQ(Int("Annonces", advert, "DataInt1"), 7);
  EXPECT_TRUE(Informations().empty());
  EXPECT_EQ(Rows("Chevaux"), 0);  // no sale this week

  // An agenda entry for the sale: a reminder instead.
  Add("Agenda", 1, {{"eEvenementType", 1}, {"fkIDPlanningAnnee", 7}});
  AnnounceNextSale(server(), 9);
  EXPECT_EQ(Rows("Annonces"), 1);
  EXPECT_EQ(Informations(), (std::vector<std::string>{"151:0:"}));

  // A sale in the first week of the year is announced in the last week.
  AnnounceNextSale(server(), 51);
  ASSERT_EQ(Rows("Annonces"), 2);
  EXPECT_EQ(Int("Annonces", table("Annonces").RowToKey(1), "DataInt1"), 9);
}

TEST_F(AuctionsTest, TheSalesWeekBringsTwentyToTwentyFiveHorsesByItsNumber) {
  for (int32_t number : {1, 2, 3, 0}) {
    EmptyStable();
    Empty("Planning_Annee");
    Add("Planning_Annee", 1, {{"eEvenementType", 1}, {"Semaine", 20}, {"fkIDNextVente", number == 0 ? 0 : 2}});
    Add("Planning_Annee", 2, {{"eEvenementType", 1}, {"Semaine", 40}, {"Vente_Num", number}});
    AddSaleHorse(50);                               // left from an earlier sale
    AddSaleHorse(51, {{"fkIDVente_Type", 0}});      // not for sale
    platform::CrtSrand(static_cast<uint32_t>(40 + number));
    AnnounceNextSale(server(), 20);

    EXPECT_EQ(Int("Chevaux", 50, "Cheval_ID"), 0) << number;
    EXPECT_EQ(Int("Chevaux", 51, "Cheval_ID"), 51) << number;
    const std::vector<int32_t> horses = SaleHorses();
    EXPECT_GE(horses.size(), 20u) << number;
    EXPECT_LE(horses.size(), 25u) << number;
    std::set<int32_t> ages, breeds;
    for (int32_t h : horses) {
      ages.insert(Int("Chevaux", h, "Age"));
      breeds.insert(Int("Chevaux", h, "fkIDRace"));
      EXPECT_EQ(Int("Chevaux", h, "Vente_Prix"), 0);
      EXPECT_EQ(Int("Chevaux", h, "fkIDEcurie"), 0);
    }
    EXPECT_EQ(breeds, (std::set<int32_t>{1, 2})) << number;
    if (number == 1 || number == 2) {
      EXPECT_EQ(ages, std::set<int32_t>{1}) << number;
    } else {
      EXPECT_GT(ages.size(), 3u) << number;
      EXPECT_GE(*ages.begin(), 1) << number;
      EXPECT_LE(*ages.rbegin(), 8) << number;
    }
  }
}

// The natives run a sale from a script whose GUI root hears every bid.
TEST_F(GameServerFixture, AuctionNativesRunASaleFromAScript) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  std::filesystem::copy_file(TestScript("auction.bnd"), folder / "auction.bnd");
  AppConsole console;
  NetManager net;
  DatabaseManager databases(&net);
  databases.SetNumQuery(40);
  Parser program("auction.bnd", "auction.bxe", 0x8000, 4096, 4096, nullptr, true);
  ASSERT_TRUE(program.Ok());
  GuiManager gui;
  gui.Bind(program.Program());
  RegisterNote(program);
  RandomSeeder random(3);
  Schell shell(8);
  ZDServer server(nullptr, &console, &databases, &program, &random, &shell, &gui, 1);
  RegisterAuctionNatives(&program, &server);
  const int32_t handle = LoadSample(databases);
  server.Create_C_Joins(handle);
  Database& game = *databases.AsDatabase(handle);
  Table& horses = *game.GetDatabaseTableByName("Chevaux");
  for (int32_t key : {11, 12, 13}) {
    ASSERT_GE(horses.AddRow(key), 0);
    for (const auto& [column, value] : {std::pair<const char*, int32_t>{"Age", 3}, {"fkIDRace", 1}, {"fkIDSexe", 1},
                                        {"fkIDVente_Type", 1}, {"fkIDNiveauCourse", 4}})
      ASSERT_TRUE(game.SetIntData((std::string("Chevaux.") + column).c_str(), ROW_KEY, key, value));
  }
  // Two box buildings: a free place for the horse the player buys.
  Table& catalogue = *game.GetDatabaseTableByName("Batiments_DB");
  ASSERT_GE(catalogue.AddRow(3), 0);
  ASSERT_TRUE(game.SetIntData("Batiments_DB.Type", ROW_KEY, 3, 4));
  Table& slots = *game.GetDatabaseTableByName("Batiments");
  for (int32_t slot : {2, 3}) {
    ASSERT_GE(slots.AddRow(slot), 0);
    ASSERT_TRUE(game.SetIntData("Batiments.fkIDBatiment", ROW_KEY, slot, 3));
  }
  Table& bands = *game.GetDatabaseTableByName("Prix_Cheval");
  for (int32_t k = 1; k <= 10; ++k) {
    ASSERT_GE(bands.AddRow(k), 0);
    ASSERT_TRUE(game.SetIntData("Prix_Cheval.Gallop_15", ROW_KEY, k, 40000 * k));
  }
  auto call = [&](const char* name, std::vector<ScriptValue> args = {}) {
    ScriptValue result;
    EXPECT_EQ(program.Call(name, static_cast<int32_t>(args.size()), args.data(), &result), 0) << name;
    return result.Int();
  };

  platform::CrtSrand(5);
  call("Main");
  call("Init");
  EXPECT_EQ(game.GetDatabaseTableByName("AcheteursEnchere")->GetNumRows(), 19);
  for (int32_t i = 0; i < AuctionState::kComputerBidders; ++i) server.auction.budgets[i] = 10000000;

  const int32_t opening = call("Open", {Int(11)});
  EXPECT_GT(opening, 0);
  EXPECT_EQ(opening, server.auction.startAmount);
  EXPECT_EQ(call("Step"), server.auction.step);
  EXPECT_GT(server.auction.step, 0);
  EXPECT_EQ(call("Bid"), opening);
  EXPECT_EQ(call("Bid"), opening);  // the player does not outbid himself
  const std::string first = std::to_string(opening);
  EXPECT_EQ(notes_, (std::vector<std::string>{"bid:" + first, "bidder:19", "text:167"}));

  // Every reaction time is over by 5,000: the first bidder who can follow bids.
  notes_.clear();
  int32_t expected = -1;
  const double need = 1.05 * (opening + server.auction.step);
  for (int32_t i = 0; i < AuctionState::kComputerBidders && expected < 0; ++i)
    if (need <= server.auction.limits[i]) expected = i;
  ASSERT_GE(expected, 0);
  const int32_t text = server.auction.texts[expected];
  EXPECT_EQ(call("Wait", {Int(5000)}), opening + server.auction.step);
  ASSERT_GE(notes_.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(notes_.begin(), notes_.begin() + 3),
            (std::vector<std::string>{"bid:" + std::to_string(opening + server.auction.step),
                                      "bidder:" + std::to_string(expected), "text:" + std::to_string(text)}));

  // Early end: the highest limit buys at 1.05 times it.
  notes_.clear();
  const int32_t* top = std::max_element(server.auction.limits, server.auction.limits + 19);
  const int32_t price = static_cast<int32_t>(1.05 * *top);
  EXPECT_EQ(call("CloseEarly", {Int(11)}), price);
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[1], "price:" + std::to_string(price));
  EXPECT_EQ(game.GetIntData("Chevaux.fkIDVente_Type", ROW_KEY, 11), 0);

  // The player buys horse 12; horse 13 finds no buyer and goes at the end.
  call("Open", {Int(12)});
  call("Step");
  call("Bid");
  EXPECT_EQ(call("Close", {Int(12)}), 19);
  EXPECT_EQ(game.GetIntData("Chevaux.fkIDEcurie", ROW_KEY, 12), game.GetIntData("Joueurs.fkIDEcurie", ROW_KEY, 1));
  call("Complete");
  EXPECT_EQ(horses.KeyToRow(13), -1);
  EXPECT_GE(horses.KeyToRow(11), 0);
  EXPECT_GE(horses.KeyToRow(12), 0);
}

}  // namespace
