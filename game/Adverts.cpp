/*
 * Rebuilds the magazine's advert table each week and carries out the player's answer to one
 * advert. RenewAnnonces first clears last week's rows: an offer nobody answered is undone (its
 * boarder or candidate row deleted, its sale horse withdrawn). It then draws boarding, staff, sale
 * and building offers, each added by AddAnnonce and filled through Advert. The meaning of DataInt1
 * to DataInt5 and DataString1 to DataString6 depends on the advert kind, and
 * Ecurie_ReponseALAnnonce reads them back with the same layout, so both sides must change
 * together. Answering sets DejaRepondue, which both the next clearing and a second answer check.
 */
#include "game/Adverts.h"

#include <string>
#include <vector>

#include "core/Log.h"
#include "database/DatabaseObject.h"
#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/Budget.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseRemoval.h"
#include "game/HorseTransfers.h"
#include "game/HorseValue.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/ZDServer.h"

namespace {

// Formatted texts of the adverts.
constexpr int32_t kBoardingTexts[4] = {143, 146, 147, 148};
constexpr int32_t kBuildingText = 144;
constexpr int32_t kStaffText = 145;
constexpr int32_t kSaleText = 149;
// The boarding offers need a building of this type.
constexpr int32_t kBoardingBuildingType = 18;
// The slot whose building has only two levels on offer.
constexpr int32_t kTwoLevelSlot = 16;
// Adverts of horses for sale at a new game: ten for each race level 1 to 4.
constexpr int32_t kNewGameSales = 40;

// Local string keys the adverts choose from.
constexpr int32_t kSaleIntro[] = {1471, 1472, 1473, 1474, 1475, 1476};
constexpr int32_t kSaleOutro[] = {1490, 1491, 1492, 1493, 1494, 1495};
constexpr int32_t kBreedText[2] = {233, 234};
constexpr int32_t kStaffIntro[] = {1455, 1456, 1457};
constexpr int32_t kStaffMiddle[] = {1458, 1459};
constexpr int32_t kStaffOutro[] = {1460, 1461, 1462};
constexpr int32_t kBuildingIntro[] = {1465, 1466, 1467};
constexpr int32_t kBuildingLevel[3] = {1470, 1469, 1468};  // by level offset
constexpr int32_t kStaffTypes[3] = {1, 3, 4};

// Agenda events kept by the purge.
bool KeptEvent(int32_t type) { return type == 1 || type == 2 || type == 3 || type == 10; }

// One of the keys, with equal chances.
template <size_t N>
int32_t OneOf(const int32_t (&keys)[N]) {
  // Index is Draw() modulo N: with N = 3, a draw of 7 picks index 1.
  return keys[static_cast<size_t>(sim::Draw()) % N];
}

// Reads and writes of one advert row by row index.
struct Advert {
  ZDServer& server;
  // A row index as AddAnnonce returns it, so every write here uses ROW_INDEX, while the horse,
  // slot and staff values stored in the row are keys.
  int32_t row;
  void Set(GameColumn column, int32_t value) const { server.Col(column).SetInt(row, ROW_INDEX, value); }
  void SetText(GameColumn column, const char* text) const { server.Col(column).SetString(row, ROW_INDEX, text); }
  void SetLocal(GameColumn column, int32_t key) const { SetText(column, stable::LocalString(server, key)); }
  void SetTitle() const { Set(GameColumn::Annonces_fkszIDTitreMagazine, sim::RandomInt(1830, 1833)); }
};

// Does nothing for a null table, a key of 0 or below, or a row already deleted, so clearing an
// advert whose candidate is gone is harmless.
void DeleteByKey(Table* table, int32_t key) {
  if (table == nullptr || key <= 0) return;
  const int32_t row = table->KeyToRow(key);
  if (row >= 0 && !table->IsRowDeleted(row)) table->DeleteRow(key, ROW_KEY);
}

// What nobody answered goes: the proposed boarder and the staff candidate
// are deleted, the horse offered for sale is withdrawn; then every advert.
void ClearAdverts(ZDServer& server) {
  Table* adverts = stable::SourceTable(server, GameColumn::Annonces_eType);
  if (adverts == nullptr) return;
  Table* staff = stable::SourceTable(server, GameColumn::Personnel_Int_Personnel_Int_ID);
  const int32_t n = adverts->GetNumRows();
  // n is read once and rows are only marked deleted in the loop (IsRowDeleted tests them); the
  // Update at the end makes the changes final.
  for (int32_t i = 0; i < n; ++i) {
    if (adverts->IsRowDeleted(i)) continue;
    // Only unanswered adverts are undone: an answered boarder or candidate now belongs to the
    // player, and deleting it would take it back.
    if (server.Col(GameColumn::Annonces_DejaRepondue).GetInt(i, ROW_INDEX) == 0) {
      switch (server.Col(GameColumn::Annonces_eType).GetInt(i, ROW_INDEX)) {
        case kAdvertBoarding:
          // A boarding advert keeps its horse key in DataInt2 as well as in fkIDCheval.
          DeleteHorse(server, server.Col(GameColumn::Annonces_DataInt2).GetInt(i, ROW_INDEX));
          break;
        case kAdvertHorseSale:
          // The sale horse's key is in DataInt4; sale type 0 withdraws the type 2 that SaleOffer
          // set, so the horse can be drawn again.
          server.Col(GameColumn::Chevaux_fkIDVente_Type)
              .SetInt(server.Col(GameColumn::Annonces_DataInt4).GetInt(i, ROW_INDEX), ROW_KEY, 0);
          break;
        case kAdvertStaff: DeleteByKey(staff, server.Col(GameColumn::Annonces_DataInt1).GetInt(i, ROW_INDEX)); break;
        default: break;
      }
    }
    // Every advert row goes, answered or not.
    adverts->DeleteRow(i, ROW_INDEX);
  }
  if (DatabaseObject* game = stable::GameDatabaseObject(server)) game->Update();
}

// 0, 1 or 2 offers: none below the first threshold, one below the second.
int32_t OfferCount(float none, float one) {
  const float u = sim::Fraction();
  // With OfferCount(0.7f, 0.9f), a draw of 0.8 gives one offer and 0.95 gives two.
  return u < none ? 0 : (u < one ? 1 : 2);
}

void BoardingOffers(ZDServer& server) {
  int32_t level = 0;
  // No offer without a free box place and a building of type 18; the level that building reports
  // sets the fee below.
  if (Ecurie_GetPlacesDsBox(server) <= 0 ||
      FindBuildingOfType(server, kBoardingBuildingType, nullptr, &level, nullptr) == 0)
    return;
  const int32_t offers = OfferCount(0.7f, 0.9f);
  const float renown = server.Col(GameColumn::Joueurs_Renom).GetFloat(stable::kHumanPlayer, ROW_KEY);
  for (int32_t i = 0; i < offers; ++i) {
    const int32_t row = AddAnnonce(server, kAdvertBoarding, OneOf(kBoardingTexts));
    // A refused row ends all remaining boarding offers, not just this one.
    if (row < 0) return;
    const Advert advert{server, row};
    const int32_t horse = CreateRandomHorse(server, 4, 2, 2, 0);
    advert.Set(GameColumn::Annonces_fkIDCheval, horse);
    // fkIDCheval is what ObjectExists checks and the answer moves; DataInt2 is what ClearAdverts
    // deletes.
    advert.Set(GameColumn::Annonces_DataInt2, horse);
    // Becomes the horse's bEnPension when the player answers.
    advert.Set(GameColumn::Annonces_DataInt3, sim::RandomInt(30, 52));
    advert.Set(GameColumn::Annonces_DataInt4, sim::RandomInt(1, 999));
    advert.SetTitle();
    // Level 2 and renown 50 give 2 × 1.5 × 100 = 300; AddMoney then combines it with a draw of 50
    // to 100.
    const int32_t fee = sim::TruncateToInt(level * (1.0 + 0.01 * renown) * 100.0);
    advert.Set(GameColumn::Annonces_DataInt1, stable::AddMoney(fee, static_cast<int64_t>(sim::RandomInt(0, 50)) + 50));
  }
}

void StaffOffers(ZDServer& server) {
  const int32_t offers = OfferCount(0.75f, 0.9f);
  for (int32_t i = 0; i < offers; ++i) {
    const int32_t row = AddAnnonce(server, kAdvertStaff, kStaffText);
    if (row < 0) return;
    const Advert advert{server, row};
    // The type chosen here also picks the DataString4 key below: type 1, 3 or 4 each have their
    // own string.
    const int32_t type = OneOf(kStaffTypes);
    const int32_t member = CreateStaffMember(server, type);
    const GameRow candidate(server, member);
    // The candidate's key is read by the answer to hire him and by ClearAdverts to delete him.
    advert.Set(GameColumn::Annonces_DataInt1, member);
    advert.Set(GameColumn::Annonces_DataInt2,
               sim::TruncateToInt(candidate.Float(GameColumn::Personnel_Int_Organisation)));
    advert.Set(GameColumn::Annonces_DataInt3,
               sim::TruncateToInt(candidate.Float(GameColumn::Personnel_Int_MoralDeBase)));
    // Organisation and base morale are truncated to ints for display; the salary is stored as it
    // is.
    advert.Set(GameColumn::Annonces_DataInt4, candidate.Int(GameColumn::Personnel_Int_Salaire));
    advert.Set(GameColumn::Annonces_DataInt5, sim::RandomInt(1, 999));
    advert.SetText(GameColumn::Annonces_DataString1,
                   std::string(candidate.Text(GameColumn::Personnel_Int_Nom)).c_str());
    advert.SetLocal(GameColumn::Annonces_DataString2, OneOf(kStaffIntro));
    advert.SetLocal(GameColumn::Annonces_DataString3, OneOf(kStaffMiddle));
    advert.SetLocal(GameColumn::Annonces_DataString4, type == 1 ? 217 : (type == 3 ? 947 : 948));
    advert.SetLocal(GameColumn::Annonces_DataString5, OneOf(kStaffOutro));
    advert.SetTitle();
  }
}

// One horse of that race level put on sale, when one can be: not the
// player's, not already for sale, younger than 8, neither boarded nor a ghost.
void SaleOffer(ZDServer& server, int32_t level) {
  server.ResetHorseFilter();
  server.horseFilter.raceLevel = level;
  server.horseFilter.excludedStable = stable::PlayerStable(server);
  // Sale type 0 keeps out horses already for sale, whether by advert (2) or by auction (1).
  server.horseFilter.saleType = 0;
  server.horseFilter.ageBelow = 8;
  server.FilterHorses();
  const std::vector<int32_t> candidates = stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
  if (candidates.empty()) return;
  // A random candidate chosen as Draw() modulo the count.
  const int32_t horse = candidates[static_cast<size_t>(sim::Draw()) % candidates.size()];
  const int32_t row = AddAnnonce(server, kAdvertHorseSale, kSaleText);
  if (row < 0) return;
  const Advert advert{server, row};
  const GameRow h(server, horse);
  // Type 2 marks an advert sale, apart from the auction's type 1; ClearAdverts resets it to 0 if
  // nobody answers.
  h.Set(GameColumn::Chevaux_fkIDVente_Type, 2);
  const float renown = server.Col(GameColumn::Joueurs_Renom).GetFloat(0, ROW_INDEX);
  // Value 10,000 and renown 50 give 10,000 × (1.05 − 0.05) = 10,000. The answer charges this
  // DataInt3 price.
  const int32_t price = sim::TruncateToInt(HorseValue(server, horse) * (1.05 - 0.001 * renown));
  advert.Set(GameColumn::Annonces_DataInt3, price);
  h.Set(GameColumn::Chevaux_Vente_Prix, price);
  advert.Set(GameColumn::Annonces_DataInt1, sim::RandomInt(1, 999));
  advert.Set(GameColumn::Annonces_DataInt2, h.Int(GameColumn::Chevaux_Age));
  // The horse key read by ObjectExists, by the answer and by the clearing.
  advert.Set(GameColumn::Annonces_DataInt4, horse);
  advert.SetLocal(GameColumn::Annonces_DataString1, OneOf(kSaleIntro));
  const int32_t breed = h.Int(GameColumn::Chevaux_fkIDRace);
  // Breed 1 takes the first breed text, any other breed the second.
  advert.SetLocal(GameColumn::Annonces_DataString2, kBreedText[breed == 1 ? 0 : 1]);
  advert.SetLocal(GameColumn::Annonces_DataString3, OneOf(kSaleOutro));
  advert.SetText(GameColumn::Annonces_DataString4, std::string(h.Text(GameColumn::Chevaux_Nom)).c_str());
  // The local string whose key is stored in the race-level row of the horse's fkIDNiveauCourse.
  advert.SetLocal(
      GameColumn::Annonces_DataString5,
      server.Col(GameColumn::NiveauCourse_fkszIDNiveau).GetInt(h.Int(GameColumn::Chevaux_fkIDNiveauCourse), ROW_KEY));
  advert.SetText(
      GameColumn::Annonces_DataString6,
      std::string(
          server.Col(GameColumn::Ecurie_NomProprietaire).GetString(h.Int(GameColumn::Chevaux_fkIDEcurie), ROW_KEY))
          .c_str());
  advert.SetTitle();
}

void SaleOffers(ZDServer& server, int32_t newGame) {
  if (newGame != 0) {
    // i / 10 + 1 maps i = 0 to 9 to level 1 and i = 30 to 39 to level 4; a level with no candidate
    // horse yields fewer adverts.
    for (int32_t i = 0; i < kNewGameSales; ++i) SaleOffer(server, i / 10 + 1);
    return;
  }
  const float u = sim::Fraction();
  // The cuts 0.5, 0.7, 0.85 and 0.95 split the draw: 0.9 gives three offers, 0.97 gives four.
  const int32_t offers = u < 0.5f ? 0 : (u < 0.7f ? 1 : (u < 0.85f ? 2 : (u < 0.95f ? 3 : 4)));
  for (int32_t i = 0; i < offers; ++i) SaleOffer(server, sim::RandomInt(1, 4));
}

void BuildingOffers(ZDServer& server) {
  const int32_t offers = OfferCount(0.75f, 0.9f);
  int32_t offered = 0;
  for (int32_t i = 0; i < offers; ++i) {
    const int32_t slot = PickBuildableBuilding(server);
    // No buildable slot ends all building offers.
    if (slot <= 0) return;
    // One advert a slot: a second draw of the same slot makes no advert.
    if (slot == offered) continue;
    // offered holds only the last slot drawn; with at most two offers, that is the only earlier
    // one.
    offered = slot;
    // The offset picks catalogue row base + offset and the level text. It is stored in DataInt4 so
    // the answer builds the same row.
    const int32_t offset = sim::RandomInt(0, slot == kTwoLevelSlot ? 1 : 2);
    const int32_t base = server.Col(GameColumn::Batiments_fkIDBatimentBase).GetInt(slot, ROW_KEY);
    if (!CatalogueRowFitsSlot(server, slot, base + offset, "RenewAnnonces")) continue;
    const int32_t row = AddAnnonce(server, kAdvertBuilding, kBuildingText);
    if (row < 0) return;
    const Advert advert{server, row};
    const int32_t list = server.Col(GameColumn::Batiments_DB_PrixAchat).GetInt(base + offset, ROW_KEY);
    // Price is 85 % to 105 % of the list price: a list price of 10,000 and a draw of 0.1 give
    // 9,500.
    advert.Set(GameColumn::Annonces_DataInt1,
               sim::TruncateToInt(list * static_cast<double>(0.85f + sim::Uniform(0.0f, 0.2f))));
    // The slot key, which the answer checks and builds on.
    advert.Set(GameColumn::Annonces_DataInt2, slot);
    advert.Set(GameColumn::Annonces_DataInt3, sim::RandomInt(1, 999));
    advert.Set(GameColumn::Annonces_DataInt4, offset);
    advert.SetLocal(GameColumn::Annonces_DataString1,
                    server.Col(GameColumn::Batiments_fkszIDstring).GetInt(slot, ROW_KEY));
    advert.SetLocal(GameColumn::Annonces_DataString2, OneOf(kBuildingIntro));
    advert.SetLocal(GameColumn::Annonces_DataString3, kBuildingLevel[offset]);
    advert.SetTitle();
  }
}

// The agenda text of a sale by its week.
int32_t SaleAgendaText(int32_t week) {
  // Only the weeks 10, 26, 38 and 50 have a text; any other week gives 0.
  switch (week) {
    case 10: return 315;
    case 26: return 195;
    case 38: return 196;
    case 50: return 316;
    default: return 0;
  }
}

// True when what the advert offers still names a row.
bool ObjectExists(ZDServer& server, int32_t kind, const GameRow& advert) {
  // Unknown kinds count as existing, so their answer only marks the advert.
  switch (kind) {
    case kAdvertBoarding:
      return stable::RowExists(server, GameColumn::Chevaux_Cheval_ID, advert.Int(GameColumn::Annonces_fkIDCheval));
    case kAdvertHorseSale:
      return stable::RowExists(server, GameColumn::Chevaux_Cheval_ID, advert.Int(GameColumn::Annonces_DataInt4));
    case kAdvertBuilding:
      return stable::RowExists(server, GameColumn::Batiments_Batiments_ID, advert.Int(GameColumn::Annonces_DataInt2));
    case kAdvertStaff:
      return stable::RowExists(server, GameColumn::Personnel_Int_Personnel_Int_ID,
                               advert.Int(GameColumn::Annonces_DataInt1));
    case kAdvertInvitation:
      return stable::RowExists(server, GameColumn::Planning_Annee_Planning_ID,
                               advert.Int(GameColumn::Annonces_DataInt1));
    default: return true;
  }
}

}  // namespace

void RenewAnnonces(ZDServer& server, int32_t newGame) {
  ClearAdverts(server);
  BoardingOffers(server);
  StaffOffers(server);
  SaleOffers(server, newGame);
  BuildingOffers(server);
}

void Ecurie_ReponseALAnnonce(ZDServer& server, int32_t advertKey) {
  Table* adverts = stable::SourceTable(server, GameColumn::Annonces_eType);
  // A null table or a key of 0 or below gives -1 and the advert is refused.
  const int32_t row = adverts != nullptr && advertKey > 0 ? adverts->KeyToRow(advertKey) : -1;
  if (row < 0 || adverts->IsRowDeleted(row)) {
    Log("Ecurie_ReponseALAnnonce: no advert %d\n", advertKey);
    return;
  }
  const GameRow advert(server, advertKey);
  if (advert.Int(GameColumn::Annonces_DejaRepondue) != 0) {
    // Answering again would pay or hire twice.
    Log("Ecurie_ReponseALAnnonce: advert %d is already answered\n", advertKey);
    return;
  }
  // For boarding this is the fee, for staff the candidate's key, and for an invitation the
  // calendar row; buildings use it as the price.
  const int32_t data1 = advert.Int(GameColumn::Annonces_DataInt1);
  const int32_t kind = advert.Int(GameColumn::Annonces_eType);
  if (!ObjectExists(server, kind, advert)) {
    // A horse, slot, candidate or sale that is gone: nothing to take or pay.
    Log("Ecurie_ReponseALAnnonce: the object of advert %d (kind %d) no longer exists\n", advertKey, kind);
    return;
  }
  switch (kind) {
    case kAdvertBoarding: {
      const GameRow horse(server, advert.Int(GameColumn::Annonces_fkIDCheval));
      // The boarder joins the player's stable with its stay (30 to 52) and fee taken from the
      // advert; nothing is charged here.
      horse.Set(GameColumn::Chevaux_fkIDEcurie, stable::PlayerStable(server));
      horse.Set(GameColumn::Chevaux_bEnPension, advert.Int(GameColumn::Annonces_DataInt3));
      horse.Set(GameColumn::Chevaux_PrixPension, data1);
      break;
    }
    case kAdvertHorseSale: {
      const int32_t horse = advert.Int(GameColumn::Annonces_DataInt4);
      if (server.Col(GameColumn::Chevaux_fkIDEcurie).GetInt(horse, ROW_KEY) == stable::PlayerStable(server)) {
        // Nobody buys a horse he owns: he would pay himself its price.
        Log("Ecurie_ReponseALAnnonce: horse %d of advert %d is already the player's\n", horse, advertKey);
        return;
      }
      // The purchase, then the advert's price charged to the purchase budget.
      Ecurie_AcheteChevalJoueur(server, horse);
      AddToTreasury(server, stable::ClampMoney(-static_cast<int64_t>(advert.Int(GameColumn::Annonces_DataInt3))),
                    GameColumn::Joueurs_Budget_Achat, stable::kHumanPlayer);
      break;
    }
    case kAdvertBuilding: {
      const GameRow slot(server, advert.Int(GameColumn::Annonces_DataInt2));
      // A non-zero fkIDBatiment means the slot is built; a non-zero fkIDBatenConstr means it is
      // under construction.
      if (slot.Int(GameColumn::Batiments_fkIDBatiment) != 0 || slot.Int(GameColumn::Batiments_fkIDBatenConstr) != 0) {
        // The slot was built or taken by another answer meanwhile: building
        // it again would charge twice.
        Log("Ecurie_ReponseALAnnonce: slot %d of advert %d is already built or under construction\n",
            advert.Int(GameColumn::Annonces_DataInt2), advertKey);
        return;
      }
      // The fit is checked again, since the slot may have changed since the advert was drawn.
      if (!CatalogueRowFitsSlot(server, advert.Int(GameColumn::Annonces_DataInt2),
                                slot.Int(GameColumn::Batiments_fkIDBatimentBase) + advert.Int(GameColumn::Annonces_DataInt4),
                                "Ecurie_ReponseALAnnonce"))
        return;
      slot.Set(GameColumn::Batiments_fkIDBatenConstr,
               static_cast<double>(slot.Int(GameColumn::Batiments_fkIDBatimentBase)) +
                   advert.Int(GameColumn::Annonces_DataInt4));
      // Construction starts with one unit of build time left, and the advert's price is paid at
      // once.
      slot.Set(GameColumn::Batiments_BuildTimeLeft, 1);
      AddToTreasury(server, stable::ClampMoney(-static_cast<int64_t>(data1)), GameColumn::Joueurs_Budget_Achat,
                    stable::kHumanPlayer);
      break;
    }
    case kAdvertStaff:
      server.Col(GameColumn::Personnel_Int_fkIDJoueur).SetInt(data1, ROW_KEY, stable::kHumanPlayer);
      // Hiring changes the staff's occupation and morale, so they are recomputed in hiring mode.
      Ecurie_UpdateOccupationEtMoralPersonnel(server, kStaffModeHiring, 0);
      break;
    case kAdvertInvitation: {
      Join& events = server.Col(GameColumn::Agenda_fkIDPlanningAnnee);
      // The sale is already in the agenda: break, not return, so the advert is still marked
      // answered.
      if (events.FindIndexFromIntData(data1, ROW_INDEX) >= 0) break;
      TableBase* agenda = events.GetFirstTable();
      const int32_t entry = agenda != nullptr ? agenda->AddRow(0) : -1;
      if (entry < 0) break;
      const int32_t week = server.Col(GameColumn::Planning_Annee_Semaine).GetInt(data1, ROW_KEY);
      // Event type 1 is one of those Ecurie_PurgeAgendaDuSuperflu keeps.
      server.Col(GameColumn::Agenda_eEvenementType).SetInt(entry, ROW_INDEX, 1);
      events.SetInt(entry, ROW_INDEX, data1);
      server.Col(GameColumn::Agenda_Semaine).SetInt(entry, ROW_INDEX, week);
      // Weeks without a sale text get 0.
      server.Col(GameColumn::Agenda_fkIDformated).SetInt(entry, ROW_INDEX, SaleAgendaText(week));
      break;
    }
    default: break;
  }
  // Every kind that does not return above ends here, unknown kinds included.
  advert.Set(GameColumn::Annonces_DejaRepondue, 1);
}

void Ecurie_PurgeAgendaDuSuperflu(ZDServer& server) {
  Table* agenda = stable::SourceTable(server, GameColumn::Agenda_eEvenementType);
  if (agenda == nullptr) return;
  Join& type = server.Col(GameColumn::Agenda_eEvenementType);
  const int32_t n = agenda->GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    // Types 1, 2, 3 and 10 stay; rows already deleted are skipped.
    if (agenda->IsRowDeleted(i) || KeptEvent(type.GetInt(i, ROW_INDEX))) continue;
    agenda->DeleteRow(i, ROW_INDEX);
  }
  // DeleteNow runs only after the loop, so the row indices the loop walks stay stable.
  agenda->DeleteNow();
}
