// The weekly adverts: what goes at each renewal, what is offered, what
// answering does, and the agenda purge.
#include <set>

#include "game/Adverts.h"
#include "tests/game/StableFixture.h"

namespace {

// Every test starts from an empty stable. Player 1 holds 100000 in the treasury, a purchase budget
// of 0 and renown 20; the money checks below subtract from these figures.
class AdvertsTest : public StableFixture {
 protected:
  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
    Set("Joueurs", 1, {{"Tresorerie", 100000}, {"Budget_Achat", 0}, {"Renom", 20}});
  }
  // The row is created with its kind before the other cells are written into it.
  void AddAdvert(int32_t key, int32_t kind, Cells cells) {
    Add("Annonces", key, {{"eType", kind}});
    Set("Annonces", key, cells);
  }
  // The live adverts' keys of a kind.
  std::vector<int32_t> Adverts(int32_t kind) {
    std::vector<int32_t> keys;
    Table& t = table("Annonces");
    // Rows marked deleted are skipped, so only live adverts are returned.
    for (int32_t r = 0; r < t.GetNumRows(); ++r)
      if (!t.IsRowDeleted(r) && Int("Annonces", t.RowToKey(r), "eType") == kind) keys.push_back(t.RowToKey(r));
    return keys;
  }
  int32_t A(int32_t advert, const char* column) { return Int("Annonces", advert, column); }
  std::string S(int32_t advert, const char* column) { return Text("Annonces", advert, column); }
};

// Of the nine events, those of types 0, 4, 5 and 11 go. Keys 1, 2, 3, 4 and 8 stay, key 8 being a
// second event of type 2.
TEST_F(AdvertsTest, PurgeKeepsTheAgendaEventsThatMatter) {
  const int32_t types[] = {1, 2, 3, 10, 0, 4, 5, 2, 11};
  for (int32_t k = 1; k <= 9; ++k) Add("Agenda", k, {{"eEvenementType", types[k - 1]}});
  Ecurie_PurgeAgendaDuSuperflu(server());
  Table& agenda = table("Agenda");
  ASSERT_EQ(agenda.GetNumRows(), 5);  // removed at once, not just marked
  std::vector<int32_t> kept;
  for (int32_t r = 0; r < agenda.GetNumRows(); ++r) kept.push_back(agenda.RowToKey(r));
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 2, 3, 4, 8}));
}

// The advert kinds seen here are 0 boarding, 1 horse sale, 2 building works, 3 staff and 4 sale
// invitation. Horse 50 is unowned, horse 3 belongs to stable 2 and is on sale, and slot 7 stands
// on building 20, whose levels 20 to 22 share type 5.
TEST_F(AdvertsTest, AnsweringEachKind) {
  UseTexts();
  AddHorse(50, 0, {{"fkIDVente_Type", 0}});
  AddHorse(3, 2, {{"fkIDVente_Type", 2}});
  Add("Batiments", 7, {{"fkIDBatimentBase", 20}});
  for (int32_t level = 20; level <= 22; ++level) Add("Batiments_DB", level, {{"Type", 5}});
  Add("Personnel_Int", 1, {{"fkIDJoueur", 1}, {"MoralDeBase", 50}});
  Add("Personnel_Int", 30, {{"fkIDJoueur", 0}, {"MoralDeBase", 50}});
  Set("Planning_Annee", 5, {{"Semaine", 26}});
  Set("Planning_Annee", 6, {{"Semaine", 12}});
  AddAdvert(1, 0, {{"fkIDCheval", 50}, {"DataInt1", 600}, {"DataInt2", 50}, {"DataInt3", 40}});
  AddAdvert(2, 1, {{"DataInt3", 1234}, {"DataInt4", 3}});
  AddAdvert(3, 2, {{"DataInt1", 5000}, {"DataInt2", 7}, {"DataInt4", 2}});
  AddAdvert(4, 3, {{"DataInt1", 30}});
  AddAdvert(5, 4, {{"DataInt1", 5}});
  AddAdvert(6, 4, {{"DataInt1", 5}});
  AddAdvert(7, 4, {{"DataInt1", 6}});
  for (int32_t key = 1; key <= 7; ++key) Ecurie_ReponseALAnnonce(server(), key);
  // Each advert that goes through is marked as answered.
  for (int32_t key = 1; key <= 7; ++key) EXPECT_EQ(A(key, "DejaRepondue"), 1) << key;

  // The boarder joins the player's stable for its weeks and fee.
  EXPECT_EQ(Int("Chevaux", 50, "fkIDEcurie"), 1);
  // For boarding, the weeks come from DataInt3 (40) and the fee from DataInt1 (600).
  EXPECT_EQ(Int("Chevaux", 50, "bEnPension"), 40);
  EXPECT_EQ(Int("Chevaux", 50, "PrixPension"), 600);
  // The horse is bought, with a new planning; the building works start.
  EXPECT_EQ(Int("Chevaux", 3, "fkIDEcurie"), 1);
  // The bought horse leaves the sale (type 0) and gets 70 planning rows.
  EXPECT_EQ(Int("Chevaux", 3, "fkIDVente_Type"), 0);
  server().FilterPlanning(3);
  EXPECT_EQ(server().Col(GameColumn::Planning_Planning_ID).GetNumRows(), 70);
  // Base 20 plus the advert's offset 2 gives level 22, with one week of works left.
  EXPECT_EQ(Int("Batiments", 7, "fkIDBatenConstr"), 22);
  EXPECT_EQ(Int("Batiments", 7, "BuildTimeLeft"), 1);
  // The horse price (DataInt3 1234) and the works price (DataInt1 5000) both leave the treasury
  // and are added to the purchase budget.
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 100000 - 1234 - 5000);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_Achat"), 1234 + 5000);
  // The candidate is hired and everyone's morale rises a little.
  EXPECT_EQ(Int("Personnel_Int", 30, "fkIDJoueur"), 1);
  EXPECT_GE(Float("Personnel_Int", 1, "MoralDeBase"), 50.0f);
  EXPECT_LE(Float("Personnel_Int", 1, "MoralDeBase"), 55.0f);
  // Two invitations to the same sale give one agenda row.
  ASSERT_EQ(Rows("Agenda"), 2);
  Table& agenda = table("Agenda");
  const int32_t first = agenda.RowToKey(0);
  const int32_t second = agenda.RowToKey(1);
  // The first agenda row is for planning year 5 in week 26. Adverts 5 and 6 name the same sale and
  // so share this row, while advert 7 makes the second.
  EXPECT_EQ(Int("Agenda", first, "eEvenementType"), 1);
  EXPECT_EQ(Int("Agenda", first, "fkIDPlanningAnnee"), 5);
  EXPECT_EQ(Int("Agenda", first, "Semaine"), 26);
  EXPECT_EQ(Int("Agenda", first, "fkIDformated"), 195);
  EXPECT_EQ(Int("Agenda", second, "fkIDPlanningAnnee"), 6);
  EXPECT_EQ(Int("Agenda", second, "fkIDformated"), 0);  // no text for week 12

  // Answered adverts and unknown keys change nothing more.
  Ecurie_ReponseALAnnonce(server(), 2);
  Ecurie_ReponseALAnnonce(server(), 3);
  Ecurie_ReponseALAnnonce(server(), 99);
  Ecurie_ReponseALAnnonce(server(), 0);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 100000 - 1234 - 5000);
  EXPECT_EQ(Rows("Agenda"), 2);

  // An advert whose horse, slot, candidate or sale is gone takes nothing and
  // costs nothing.
  AddAdvert(10, 0, {{"fkIDCheval", 77}, {"DataInt1", 600}, {"DataInt3", 40}});
  AddAdvert(11, 1, {{"DataInt3", 1234}, {"DataInt4", 77}});
  AddAdvert(12, 2, {{"DataInt1", 5000}, {"DataInt2", 77}});
  AddAdvert(13, 3, {{"DataInt1", 77}});
  AddAdvert(14, 4, {{"DataInt1", 77}});
  for (int32_t key = 10; key <= 14; ++key) {
    Ecurie_ReponseALAnnonce(server(), key);
    EXPECT_EQ(A(key, "DejaRepondue"), 0) << key;
  }
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 100000 - 1234 - 5000);
  EXPECT_EQ(Rows("Agenda"), 2);

  // A second advert for a slot already under works, and one whose level
  // would leave the slot's building type, are refused and cost nothing.
  AddAdvert(15, 2, {{"DataInt1", 5000}, {"DataInt2", 7}, {"DataInt4", 0}});
  Add("Batiments", 8, {{"fkIDBatimentBase", 21}});
  AddAdvert(16, 2, {{"DataInt1", 5000}, {"DataInt2", 8}, {"DataInt4", 2}});
  // The log is cleared so the searches below see only these two answers.
  log_->Clear();
  for (int32_t key : {15, 16}) {
    Ecurie_ReponseALAnnonce(server(), key);
    EXPECT_EQ(A(key, "DejaRepondue"), 0) << key;
  }
  EXPECT_EQ(Int("Batiments", 8, "fkIDBatenConstr"), 0);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 100000 - 1234 - 5000);
  EXPECT_NE(log_->text.find("slot 7 of advert 15 is already built or under construction"), std::string::npos);
  EXPECT_NE(log_->text.find("building 23 does not fit slot 8 (base building 21 of type 5)"), std::string::npos)
      << log_->text;
}

// An advert of a horse the player already owns (his own horse put up for
// sale) is no purchase: it takes no money, leaves the horse for sale and
// stays unanswered.
TEST_F(AdvertsTest, NobodyBuysTheHorseHeOwns) {
  // Horse 3 belongs to stable 1, the player's.
  AddHorse(3, 1, {{"fkIDVente_Type", 2}});
  AddAdvert(1, 1, {{"DataInt3", 12345}, {"DataInt4", 3}});
  log_->Clear();
  Ecurie_ReponseALAnnonce(server(), 1);
  EXPECT_EQ(A(1, "DejaRepondue"), 0);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 100000);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_Achat"), 0);
  EXPECT_EQ(Int("Chevaux", 3, "fkIDVente_Type"), 2);
  EXPECT_NE(log_->text.find("horse 3 of advert 1 is already the player's"), std::string::npos) << log_->text;
}

// Renewal with argument 0 empties the advert table. The unowned horse of unanswered advert 1 is
// deleted, while the one of answered advert 2 stays. The unbought horse 3 leaves the sale,
// candidate 30 is deleted, and hired member 31 stays with the player.
TEST_F(AdvertsTest, RenewalRemovesWhatNobodyAnswered) {
  AddHorse(50, 0);
  AddHorse(51, 0);
  AddHorse(3, 2, {{"fkIDVente_Type", 2}});
  Add("Personnel_Int", 30);
  Add("Personnel_Int", 31, {{"fkIDJoueur", 1}});
  AddAdvert(1, 0, {{"DataInt2", 50}});
  AddAdvert(2, 0, {{"DataInt2", 51}, {"DejaRepondue", 1}});
  AddAdvert(3, 1, {{"DataInt4", 3}});
  AddAdvert(4, 3, {{"DataInt1", 30}});
  AddAdvert(5, 3, {{"DataInt1", 31}, {"DejaRepondue", 1}});
  AddAdvert(6, 4, {{"DataInt1", 5}});
  RenewAnnonces(server(), 0);
  Table& horses = table("Chevaux");
  EXPECT_LT(horses.KeyToRow(50), 0);
  EXPECT_GE(horses.KeyToRow(51), 0);
  EXPECT_EQ(Int("Chevaux", 3, "fkIDVente_Type"), 0);
  EXPECT_LT(table("Personnel_Int").KeyToRow(30), 0);
  EXPECT_EQ(Int("Personnel_Int", 31, "fkIDJoueur"), 1);
  for (int32_t key = 1; key <= 6; ++key) EXPECT_LT(table("Annonces").KeyToRow(key), 0) << key;
}

// The base building is type 18 at level 2, and the stable has two places. With two horses, one of
// them already boarding, 30 renewals bring no boarding offer.
TEST_F(AdvertsTest, BoardingOffersNeedFreeBoxesAndTheBuilding) {
  UseTexts();
  Add("Batiments_DB", 1, {{"Type", 4}});
  Add("Batiments_DB", 2, {{"Type", 18}, {"Niveau", 2}});
  Add("Batiments", 1, {{"fkIDBatiment", 2}});
  Add("Batiments", 2, {{"fkIDBatiment", 1}});  // two places
  AddHorse(1, 1);
  AddHorse(2, 1, {{"bEnPension", 1}});  // boxes full
  // Consecutive renewals of one seeded sequence (the first draws after
  // seeding with nearby seeds are all small).
  for (int32_t week = 0; week < 30; ++week) {
    RenewAnnonces(server(), 0);
    EXPECT_TRUE(Adverts(0).empty()) << week;
  }

  // With one place free, 40 renewals give 0, 1 or 2 offers, and each of the three counts occurs.
  Empty("Chevaux");
  AddHorse(1, 1);  // one place free
  std::set<int32_t> counts;
  for (int32_t week = 0; week < 40; ++week) {
    RenewAnnonces(server(), 0);
    const std::vector<int32_t> offers = Adverts(0);
    counts.insert(static_cast<int32_t>(offers.size()));
    // Each offer creates a new unowned horse, aged 4 and of race 2. Both fkIDCheval and DataInt2
    // name that horse.
    for (int32_t advert : offers) {
      const int32_t horse = A(advert, "DataInt2");
      EXPECT_EQ(A(advert, "fkIDCheval"), horse);
      EXPECT_EQ(Int("Chevaux", horse, "Age"), 4);
      EXPECT_EQ(Int("Chevaux", horse, "fkIDRace"), 2);
      EXPECT_EQ(Int("Chevaux", horse, "fkIDEcurie"), 0);
      const int32_t text = A(advert, "fkIDformated_Text");
      EXPECT_TRUE(text == 143 || text == 146 || text == 147 || text == 148) << text;
      // Level 2 and renown 20: 240 + 50 to 100.
      EXPECT_GE(A(advert, "DataInt1"), 290);
      EXPECT_LE(A(advert, "DataInt1"), 340);
      // The weeks run from 30 to 52 and DataInt4 from 1 to 999.
      EXPECT_GE(A(advert, "DataInt3"), 30);
      EXPECT_LE(A(advert, "DataInt3"), 52);
      EXPECT_GE(A(advert, "DataInt4"), 1);
      EXPECT_LE(A(advert, "DataInt4"), 999);
      EXPECT_GE(A(advert, "fkszIDTitreMagazine"), 1830);
      EXPECT_LE(A(advert, "fkszIDTitreMagazine"), 1833);
    }
  }
  EXPECT_EQ(counts, (std::set<int32_t>{0, 1, 2}));
}

// Argument 1 offers at most ten horses per level: 10 + 0 + 3 + 10 = 23 adverts.
TEST_F(AdvertsTest, NewGamePutsTenHorsesOfEachLevelOnSale) {
  UseTexts();
  Empty("NiveauCourse");
  for (int32_t level = 1; level <= 4; ++level) Add("NiveauCourse", level, {{"fkszIDNiveau", 1500 + level}});
  int32_t key = 1;
  // Level 1: twelve candidates; level 2: none; level 3: three; level 4: ten.
  const int32_t candidates[4] = {12, 0, 3, 10};
  for (int32_t level = 1; level <= 4; ++level)
    for (int32_t i = 0; i < candidates[level - 1]; ++i)
      AddHorse(key++, 2 + i % 3,
               {{"fkIDNiveauCourse", level}, {"fkIDVente_Type", 0}, {"Age", 3 + i % 5}, {"fkIDRace", 1 + i % 2}});
  // Horses that are never offered.
  const int32_t firstOther = key;
  // Each of these six horses differs from the candidates in one cell: it is the player's, is aged
  // 8, has sale type 4, is boarding, is a ghost, or belongs to stable 0.
  AddHorse(key++, 1, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 0}, {"Age", 4}});  // the player's
  AddHorse(key++, 2, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 0}, {"Age", 8}});
  AddHorse(key++, 2, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 4}, {"Age", 4}});
  AddHorse(key++, 2, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 0}, {"Age", 4}, {"bEnPension", 1}});
  AddHorse(key++, 2, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 0}, {"Age", 4}, {"bFantome", 1}});
  AddHorse(key++, 0, {{"fkIDNiveauCourse", 2}, {"fkIDVente_Type", 0}, {"Age", 4}});

  RenewAnnonces(server(), 1);
  const std::vector<int32_t> sales = Adverts(1);
  ASSERT_EQ(sales.size(), 23u);
  std::set<int32_t> offered;
  int32_t perLevel[5] = {};
  for (int32_t advert : sales) {
    // Each sale puts the horse on sale type 2 with its price copied into DataInt3. The text cells
    // hold keys written as "L" followed by a number, as the level text 1500 + level shows.
    const int32_t horse = A(advert, "DataInt4");
    offered.insert(horse);
    ++perLevel[Int("Chevaux", horse, "fkIDNiveauCourse")];
    EXPECT_EQ(A(advert, "fkIDformated_Text"), 149);
    EXPECT_EQ(Int("Chevaux", horse, "fkIDVente_Type"), 2);
    EXPECT_EQ(Int("Chevaux", horse, "Vente_Prix"), A(advert, "DataInt3"));
    EXPECT_EQ(A(advert, "DataInt2"), Int("Chevaux", horse, "Age"));
    EXPECT_EQ(S(advert, "DataString2"), Int("Chevaux", horse, "fkIDRace") == 1 ? "L233" : "L234");
    EXPECT_EQ(S(advert, "DataString4"), Text("Chevaux", horse, "Nom"));
    EXPECT_EQ(S(advert, "DataString5"), "L" + std::to_string(1500 + Int("Chevaux", horse, "fkIDNiveauCourse")));
    EXPECT_EQ(S(advert, "DataString6"), Text("Ecurie", Int("Chevaux", horse, "fkIDEcurie"), "NomProprietaire"));
    const std::string intro = S(advert, "DataString1");
    EXPECT_TRUE(intro >= "L1471" && intro <= "L1476") << intro;
  }
  EXPECT_EQ(offered.size(), 23u);  // each horse once
  EXPECT_EQ(perLevel[1], 10);
  EXPECT_EQ(perLevel[2], 0);
  EXPECT_EQ(perLevel[3], 3);
  EXPECT_EQ(perLevel[4], 10);
  for (int32_t k = firstOther; k < key; ++k) EXPECT_EQ(offered.count(k), 0u) << k;
}

// Slot 16, on base building 1, is the only slot to build, and it is offered at offsets 0 and 1.
// The price stays within 0.85 to 1.05 of the level's list price: 8500 to 10500 for offset 0, with
// 1 either side for truncation.
TEST_F(AdvertsTest, StaffAndBuildingOffers) {
  UseTexts();
  Add("Batiments_DB", 1, {{"Type", 7}, {"PrixAchat", 10000}});
  Add("Batiments_DB", 2, {{"Type", 7}, {"PrixAchat", 20000}});
  Add("Batiments_DB", 3, {{"Type", 7}, {"PrixAchat", 40000}});
  Add("Batiments", 16, {{"fkIDBatimentBase", 1}, {"fkszIDstring", 1616}});  // the only slot to build
  Add("Batiments", 2, {{"fkIDBatiment", 1}});
  int32_t staffOffers = 0, buildingOffers = 0;
  for (int32_t week = 0; week < 40; ++week) {
    RenewAnnonces(server(), 0);
    for (int32_t advert : Adverts(3)) {
      ++staffOffers;
      const int32_t member = A(advert, "DataInt1");
      EXPECT_EQ(A(advert, "fkIDformated_Text"), 145);
      EXPECT_EQ(Int("Personnel_Int", member, "fkIDJoueur"), 0);
      EXPECT_EQ(A(advert, "DataInt2"), static_cast<int32_t>(Float("Personnel_Int", member, "Organisation")));
      EXPECT_EQ(A(advert, "DataInt3"), static_cast<int32_t>(Float("Personnel_Int", member, "MoralDeBase")));
      EXPECT_EQ(A(advert, "DataInt4"), Int("Personnel_Int", member, "Salaire"));
      EXPECT_EQ(S(advert, "DataString1"), Text("Personnel_Int", member, "Nom"));
      const int32_t type = Int("Personnel_Int", member, "Type");
      EXPECT_EQ(S(advert, "DataString4"), type == 1 ? "L217" : (type == 3 ? "L947" : "L948"));
      // Candidates are only of staff types 1, 3 or 4, and each is unemployed when offered.
      EXPECT_TRUE(type == 1 || type == 3 || type == 4) << type;
    }
    // A single buildable slot never gets two building adverts in the same week.
    EXPECT_LE(Adverts(2).size(), 1u) << "two adverts for the only slot";
    for (int32_t advert : Adverts(2)) {
      ++buildingOffers;
      EXPECT_EQ(A(advert, "fkIDformated_Text"), 144);
      EXPECT_EQ(A(advert, "DataInt2"), 16);
      const int32_t offset = A(advert, "DataInt4");
      ASSERT_TRUE(offset == 0 || offset == 1) << offset;  // slot 16 offers two levels
      const int32_t list = offset == 0 ? 10000 : 20000;
      EXPECT_GE(A(advert, "DataInt1"), static_cast<int32_t>(0.85 * list) - 1);
      EXPECT_LE(A(advert, "DataInt1"), static_cast<int32_t>(1.05 * list) + 1);
      EXPECT_EQ(S(advert, "DataString1"), "L1616");
      EXPECT_EQ(S(advert, "DataString3"), offset == 0 ? "L1470" : "L1469");
    }
  }
  // Over 40 renewals, each kind of offer appears at least once.
  EXPECT_GT(staffOffers, 0);
  EXPECT_GT(buildingOffers, 0);
}

}  // namespace
