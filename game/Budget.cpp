/*
 * Computes a player's weekly stable budget from database columns reached through the server. The
 * running costs (building upkeep, feed, loan repayment, care, training, salaries and external
 * staff) and the boarding income are summed in 64 bits. Each is clamped with stable::ClampMoney
 * before it is written into the player's "Joueurs" row. Their difference gives the net and, with
 * the treasury, the forecast; these set the situation code and feed Analyse, which writes the
 * analysis texts and the building advice. Several steps reset the server's horse, planning and
 * staff filters, so each read of a filtered column depends on the filter set just before it.
 * Ecurie_ClearBudget zeroes the human player's weekly lines, which AddToTreasury adds to as money
 * moves.
 */
#include "game/Budget.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Schell.h"
#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/ActivityCodes.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/OwnerPlanning.h"
#include "game/SeasonResults.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/ZDServer.h"

namespace {

// Training at a training centre costs a fixed weekly fee.
constexpr int32_t kTrainingCentreFee = 475;
// Weekly feed of one horse before the doublings in step 4 of Ecurie_UpdateBudget.
constexpr int32_t kFeedPerHorse = 40;
// External staff, per unit of work left over.
constexpr int32_t kExternalSecretary = 195;
constexpr int32_t kExternalLad = 350;
constexpr int32_t kExternalMaintenance = 2;
// Text of the information that PostExternalStaff posts.
constexpr int32_t kExternalStaffText = 142;

// Building types the budget looks at.
constexpr int32_t kTypeFeedStore = 10;
constexpr int32_t kTypeFeedSecond = 2;
constexpr int32_t kTypeAdviceA = 8;
constexpr int32_t kTypeAdviceB = 18;

// Texts of the analysis: formatted strings 152 to 157, local strings 1524 to
// 1535.
constexpr int32_t kTreasuryPositive = 152;
constexpr int32_t kTreasuryNegative = 153;
constexpr int32_t kWeeksOverdraft = 154;
constexpr int32_t kNoLoan = 155;
constexpr int32_t kWithLoan = 156;
constexpr int32_t kBuildAdvice = 157;
constexpr int32_t kAnalysisYear = 1524;
constexpr int32_t kAnalysisHalfYear = 1525;
constexpr int32_t kAnalysisShort = 1526;
constexpr int32_t kAnalysisDebtNoLoan = 1527;
constexpr int32_t kAnalysisDebtLoan = 1528;
constexpr int32_t kAnalysisOverdraft = 1529;
constexpr int32_t kWarningDebt = 1531;
constexpr int32_t kWarningOverdraft = 1532;
constexpr int32_t kAdviceBuildBoth = 1533;
constexpr int32_t kAdviceUpgrade = 1534;
constexpr int32_t kAdviceBoxes = 1535;

// Size of the buffer the shell expands the advice into; it also caps the whole advice text built
// in BuildAdvice.
constexpr size_t kAdviceSize = 256;

// The building type a home training activity needs, 0 for none.
// The first education session needs none.
int32_t BuildingTypeForActivity(int32_t activity) {
  using namespace activities;
  if (activity > kEducation && activity <= kLastEducation) return 6;
  if (activity == kRest) return 5;
  if (activity == kReturnToForm) return 13;
  if (activity == kMaintenanceCanter) return 16;
  // Every code from kSpeedCanter through kBehaviourWork inclusive maps to the same type, so the
  // result depends on the order of the activity codes.
  if (activity >= kSpeedCanter && activity <= kBehaviourWork) return 14;
  if (activity == kTechniqueWork) return 15;
  return 0;
}

bool HasBuilding(ZDServer& server, int32_t type) {
  // Every output pointer is null, so only the found or not-found result is used.
  return FindBuildingOfType(server, type, nullptr, nullptr, nullptr) != 0;
}

std::vector<int32_t> StableHorses(ZDServer& server, int32_t stableKey, int32_t boarding, int32_t ghost) {
  // The filter is reset before stable, boarding and ghost are set, so criteria from an earlier
  // query do not carry over; the filter stays set after the call returns.
  server.ResetHorseFilter();
  server.horseFilter.stable = stableKey;
  server.horseFilter.boarding = boarding;
  server.horseFilter.ghost = ghost;
  server.FilterHorses();
  return stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
}

// Information 142 about external staff of a kind (the type's description in
// "DataString1").
void PostExternalStaff(ZDServer& server, int32_t staffType) {
  const int32_t row = AddInformation(server, kInfoStaff, kExternalStaffText);
  // A negative row means no information was added, and then nothing more is written.
  if (row < 0) return;
  // The staff type is looked up by key; its description string id is then turned into local text.
  const int32_t text = server.Col(GameColumn::eTypePerso_Int_fkszIDDesc).GetInt(staffType, ROW_KEY);
  server.Col(GameColumn::Informations_DataString1).SetString(row, ROW_INDEX, stable::LocalString(server, text));
}

// The advice to build a slot that can be built now: formatted text 157 with
// the slot's name in the shell variable "DATASTRING1", then the description of
// the slot's building type. Empty when nothing can be built.
std::string BuildAdvice(ZDServer& server) {
  // PickBuildableBuilding also rewrites every slot's Dyn_Achetable flag; a result of 0 or less
  // means no slot can be built now.
  const int32_t slot = PickBuildableBuilding(server);
  if (slot <= 0) return std::string();
  const char* slotName =
      stable::LocalString(server, server.Col(GameColumn::Batiments_fkszIDstring).GetInt(slot, ROW_KEY));
  char expanded[kAdviceSize] = {};
  Schell* shell = server.GetShell();
  const char* advice = stable::FormattedString(server, kBuildAdvice);
  // Without a shell the text is copied unexpanded; strncpy stops one byte short of the zeroed
  // buffer, so the copy stays terminated.
  if (shell != nullptr) {
    shell->SetVariable("DATASTRING1", slotName);
    shell->Expand(advice, expanded, sizeof expanded);
  } else {
    std::strncpy(expanded, advice, sizeof expanded - 1);
  }
  // The description comes from the slot's base catalogue row, since nothing is built or being
  // built in a buildable slot.
  const int32_t base = server.Col(GameColumn::Batiments_fkIDBatimentBase).GetInt(slot, ROW_KEY);
  const char* description =
      stable::FormattedString(server, server.Col(GameColumn::Batiments_DB_fkIDformated_Desc).GetInt(base, ROW_KEY));
  // The advice is one text of 256 bytes: the description is cut to what fits.
  std::string text(expanded);
  // The room left is 255 bytes minus the expanded text. Example: an expanded text of 200 bytes
  // leaves 55, so at most 55 bytes of the description are appended.
  text.append(description, std::min(std::strlen(description), kAdviceSize - 1 - text.size()));
  return text;
}

// The financial analysis and the advice of a player whose treasury is T and
// weekly net N.
void Analyse(ZDServer& server, GameRow& player, int32_t treasury, int32_t net, bool loan) {
  // The warning and the advice are cleared first, so a player whose treasury is positive again
  // keeps neither from the previous run.
  player.Set(GameColumn::Joueurs_fkszID_AF_Warning_Decouvert, 0);
  player.SetText(GameColumn::Joueurs_AF_ConseilHA, "");
  // Widened to 64 bits so that -n and -52 * n cannot overflow for any int net.
  const int64_t t = treasury;
  const int64_t n = net;
  if (t > 0) {
    player.Set(GameColumn::Joueurs_fkIDformatted_AF_Treso, kTreasuryPositive);
    // With a net of zero or more, 100 is stored. Otherwise the value is the number of whole weeks
    // the treasury lasts: treasury 1000 and net -300 give 1000 / 300 = 3.
    player.Set(GameColumn::Joueurs_AF_Xsemaines, n >= 0 ? 100 : static_cast<double>(t / -n));
    int32_t analysis = kAnalysisShort;
    // Example with t = 10000: n = -150 gives 7800 < 10000, so the year text; n = -300 gives 15600,
    // but 7800 < 10000, so the half-year text; n = -500 gives the short text. A net of zero or
    // more always passes the first test.
    if (-52 * n < t)
      analysis = kAnalysisYear;
    else if (-26 * n < t)
      analysis = kAnalysisHalfYear;
    player.Set(GameColumn::Joueurs_fkszID_AnalyseFin, analysis);
  } else {
    // A treasury of exactly 0 also takes this branch.
    player.Set(GameColumn::Joueurs_fkIDformatted_AF_Treso, kTreasuryNegative);
    player.Set(GameColumn::Joueurs_fkszID_AF_Warning_Decouvert, kWarningDebt);
    // The allowed overdraft was written in step 13 just before Analyse runs. A debt beyond it
    // chooses the overdraft texts and replaces the debt warning set above.
    if (-t > player.Int(GameColumn::Joueurs_AF_DecouvertAutorise)) {
      player.Set(GameColumn::Joueurs_AF_Xsemaines, kWeeksOverdraft);
      player.Set(GameColumn::Joueurs_fkszID_AnalyseFin, kAnalysisOverdraft);
      player.Set(GameColumn::Joueurs_fkszID_AF_Warning_Decouvert, kWarningOverdraft);
    } else {
      player.Set(GameColumn::Joueurs_fkszID_AnalyseFin, loan ? kAnalysisDebtLoan : kAnalysisDebtNoLoan);
    }
  }
  // The loan text is written in every case; the building advice below is given only for a positive
  // treasury.
  player.Set(GameColumn::Joueurs_fkIDformatted_AF_Emprunt, loan ? kWithLoan : kNoLoan);
  if (t <= 0) return;

  // Advice on buildings.
  bool advised = false;
  const bool hasA = HasBuilding(server, kTypeAdviceA);
  int32_t levelB = 0;
  // levelB is written only when a building of that type is found, so it stays 0 otherwise.
  const bool hasB = FindBuildingOfType(server, kTypeAdviceB, nullptr, &levelB, nullptr) != 0;
  // Building both is advised when either type is missing and neither is under construction at any
  // level, since level 0 matches any level. Otherwise an upgrade is advised when the second type
  // stands at level 1 and neither its level 2 nor its level 3 is being built.
  if ((!hasA || !hasB) && IsTypeUnderConstruction(server, kTypeAdviceA, 0) == 0 &&
      IsTypeUnderConstruction(server, kTypeAdviceB, 0) == 0) {
    player.SetText(GameColumn::Joueurs_AF_ConseilHA, stable::LocalString(server, kAdviceBuildBoth));
    advised = true;
  } else if (hasB && levelB == 1 && IsTypeUnderConstruction(server, kTypeAdviceB, 2) == 0 &&
             IsTypeUnderConstruction(server, kTypeAdviceB, 3) == 0) {
    player.SetText(GameColumn::Joueurs_AF_ConseilHA, stable::LocalString(server, kAdviceUpgrade));
    advised = true;
  }
  int32_t placeBox = 0;
  // The box advice can come on top of an advice text set above, because it goes into its own
  // column.
  if (hasA && hasB && Ecurie_GetPlacesDsBox(server) == 0) {
    placeBox = kAdviceBoxes;
    advised = true;
  }
  // Written on every positive-treasury run, so a 0 clears the box advice of the previous run.
  player.Set(GameColumn::Joueurs_fkszID_AF_PlaceBox, placeBox);
  // This runs only when nothing else was advised. BuildAdvice draws a random buildable slot, so
  // this text can change from one run to the next.
  if (!advised) {
    const std::string advice = BuildAdvice(server);
    if (!advice.empty()) player.SetText(GameColumn::Joueurs_AF_ConseilHA, advice.c_str());
  }
}

}  // namespace

void Ecurie_UpdateBudget(ZDServer& server, int32_t playerKey, int32_t) {
  // An unknown player key leaves every budget column untouched.
  if (!stable::RowExists(server, GameColumn::Joueurs_Joueur_ID, playerKey)) return;
  GameRow player(server, playerKey);
  const int32_t stableKey = player.Int(GameColumn::Joueurs_fkIDEcurie);

  // 1. Upkeep of the buildings the owner does not look after himself.
  Join& built = server.Col(GameColumn::Batiments_fkIDBatiment);
  int64_t upkeep = 0;
  int64_t buildingValue = 0;
  // Each visible slot with a building adds its purchase price to the building value whether or not
  // the owner manages it; only the upkeep depends on IsOwnerManaged.
  for (int32_t slot : stable::VisibleKeys(server, GameColumn::Batiments_Batiments_ID)) {
    const int32_t building = built.GetInt(slot, ROW_KEY);
    if (building == 0) continue;
    buildingValue += server.Col(GameColumn::Batiments_DB_PrixAchat).GetInt(building, ROW_KEY);
    if (IsOwnerManaged(server, kOwnerBuildings, slot) == 0)
      upkeep += server.Col(GameColumn::Batiments_DB_EntretienParSem).GetInt(building, ROW_KEY);
  }
  player.Set(GameColumn::Joueurs_Budget_EntretienBat, stable::ClampMoney(upkeep));
  // Runs before steps 8 and 9, which read the staff and the leftover occupation columns.
  Ecurie_UpdateOccupationEtMoralPersonnel(server, kStaffModeOccupation, 0);

  // 2. A loan just taken starts its repayment.
  const int32_t loan = player.Int(GameColumn::Joueurs_fkIDEmprunt);
  // A loan whose remaining duration is 0 has not started repaying. Its remaining duration becomes
  // 52 times the loan's Duree: a Duree of 3 gives 156.
  if (loan != 0 && player.Int(GameColumn::Joueurs_Emprunt_DureeRest) == 0)
    player.Set(GameColumn::Joueurs_Emprunt_DureeRest,
               52.0 * server.Col(GameColumn::Emprunt_Duree).GetInt(loan, ROW_KEY));

  // 3. Boarding fees.
  int64_t boarding = 0;
  // Boarders of the stable (boarding 1, ghost 4) pay their boarding price; this is the only income
  // counted in the week's net.
  for (int32_t horse : StableHorses(server, stableKey, 1, 4))
    boarding += server.Col(GameColumn::Chevaux_PrixPension).GetInt(horse, ROW_KEY);
  player.Set(GameColumn::Joueurs_Budget_Pension, stable::ClampMoney(boarding));

  // 4. Feed, dearer without the feed buildings.
  const std::vector<int32_t> horses = StableHorses(server, stableKey, 0, 0);
  // Horses selected with boarding 0 and ghost 0 cost 40 each, doubled for each missing feed
  // building. Example: 5 horses without either building cost 40 * 5 * 2 * 2 = 800. The key vector
  // is kept for steps 6 and 7 because later filters change the visible rows.
  int64_t feed = kFeedPerHorse * static_cast<int64_t>(horses.size());
  if (!HasBuilding(server, kTypeFeedStore)) feed *= 2;
  if (!HasBuilding(server, kTypeFeedSecond)) feed *= 2;
  player.Set(GameColumn::Joueurs_Budget_AlimChevaux, stable::ClampMoney(feed));

  // 5. Loan repayment.
  const int64_t repayment = player.Int(GameColumn::Joueurs_Emprunt_DureeRest) > 0
                                ? server.Col(GameColumn::Emprunt_Remb_Hebdo).GetInt(loan, ROW_KEY)
                                : 0;

  // 6. Care: farrier, osteopath, vet and illness.
  Join& fee = server.Col(GameColumn::Personnel_Ext_Tarif);
  int64_t care = 0;
  int64_t horseValue = 0;
  // The keys gathered in step 4 are reused, so the same horses are charged for feed and for care.
  for (int32_t horse : horses) {
    GameRow h(server, horse);
    if (h.Int(GameColumn::Chevaux_Soin_MF) != 0) care += fee.GetInt(h.Int(GameColumn::Chevaux_fkIDMF), ROW_KEY);
    // The osteopath and the vet are charged only when their countdown is 0, while the farrier is
    // charged whenever his care is set; each fee comes from the external staff row the horse
    // names.
    if (h.Int(GameColumn::Chevaux_Soin_Osteo) != 0 && h.Int(GameColumn::Chevaux_NbSemainesAvantPassage_Osteo) == 0)
      care += fee.GetInt(h.Int(GameColumn::Chevaux_fkIDOsteo), ROW_KEY);
    if (h.Int(GameColumn::Chevaux_Soin_Veto) != 0 && h.Int(GameColumn::Chevaux_NbSemainesAvantPassage_Veto) == 0)
      care += fee.GetInt(h.Int(GameColumn::Chevaux_fkIDVeto), ROW_KEY);
    care += h.Int(GameColumn::Chevaux_FraisMaladie);
    // Horse values are summed here for step 13.
    horseValue += h.Int(GameColumn::Chevaux_ValeurPrix);
  }
  player.Set(GameColumn::Joueurs_Budget_IntervChevaux, stable::ClampMoney(care));

  // 7. Training: the training centre's fee, or the upkeep of a first
  // building of the type the activity needs when the player lacks one.
  const int32_t week = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  int64_t training = 0;
  for (int32_t horse : horses) {
    // FilterPlanning selects this horse's planning rows. Row 0 decides whether the horse trains at
    // a training centre; the week offset picks the row whose activity is used otherwise.
    server.FilterPlanning(horse);
    if (server.Col(GameColumn::Planning_TypeEntraineur).GetInt(0, ROW_INDEX) == 1) {
      training += kTrainingCentreFee;
      continue;
    }
    const int32_t type = BuildingTypeForActivity(server.Col(GameColumn::Planning_Activite).GetInt(week, ROW_INDEX));
    int32_t firstUpkeep = 0;
    // When the needed building is missing, FindBuildingOfType fills firstUpkeep with the upkeep of
    // the type's first catalogue level, and that amount is charged. An owned building adds nothing
    // here.
    if (type != 0 && FindBuildingOfType(server, type, &firstUpkeep, nullptr, nullptr) == 0) training += firstUpkeep;
  }
  player.Set(GameColumn::Joueurs_Budget_TrainChevaux, stable::ClampMoney(training));

  // 8. Salaries; a dismissed member costs two more weeks unless the treasury
  // is in debt.
  server.FilterStaff(playerKey);
  // Solvency is read from the treasury of stable::kHumanPlayer as it stands before this run's
  // forecast.
  const bool solvent = server.Col(GameColumn::Joueurs_Tresorerie).GetInt(stable::kHumanPlayer, ROW_KEY) >= 0;
  int64_t salaries = 0;
  int64_t maintenanceSalaries = 0;
  bool moraleManager = false;
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID)) {
    GameRow member(server, key);
    const int64_t salary = member.Int(GameColumn::Personnel_Int_Salaire);
    const int32_t type = member.Int(GameColumn::Personnel_Int_Type);
    salaries += salary;
    // A member marked for dismissal counts three salaries in all while the treasury is not
    // negative: a salary of 500 adds 1500.
    if (member.Int(GameColumn::Personnel_Int_A_Virer) != 0 && solvent) salaries += 2 * salary;
    // Maintenance salaries are also inside the total above; this second line shows only their
    // share.
    if (type == kStaffMaintenance) maintenanceSalaries += salary;
    if (type == kStaffMoraleManager) moraleManager = true;
  }
  player.Set(GameColumn::Joueurs_Budget_Salaire, stable::ClampMoney(salaries));
  player.Set(GameColumn::Joueurs_Budget_Salaire_Entretien, stable::ClampMoney(maintenanceSalaries));

  // 9. External staff for the work the staff could not do.
  const int64_t externalSecretaries =
      kExternalSecretary *
      static_cast<int64_t>(server.Col(GameColumn::Joueurs_Solde_OccupationSecretaire).GetInt(0, ROW_INDEX));
  // Each leftover unit of work costs 195 for secretaries, 350 for lads and 2 for maintenance.
  // Example: 3 secretary units and 10 maintenance units cost 585 + 20 = 605.
  const int64_t externalLads =
      kExternalLad * static_cast<int64_t>(server.Col(GameColumn::Joueurs_Solde_OccupationLads).GetInt(0, ROW_INDEX));
  const int64_t externalMaintenance =
      kExternalMaintenance *
      static_cast<int64_t>(server.Col(GameColumn::Joueurs_Solde_OccupationEntretien).GetInt(0, ROW_INDEX));
  const int64_t external = externalSecretaries + externalLads + externalMaintenance;
  player.Set(GameColumn::Joueurs_Budget_Externe, stable::ClampMoney(external));
  // Information is posted only when the stable has a morale manager, once for each of the two
  // kinds with a positive cost; leftover lads' work never posts one.
  if (moraleManager) {
    if (externalMaintenance > 0) PostExternalStaff(server, kStaffMaintenance);
    if (externalSecretaries > 0) PostExternalStaff(server, kStaffSecretary);
  }

  // 10 to 12. The week's net, the forecast, the totals and the situation.
  const int64_t costs = upkeep + feed + repayment + care + training + salaries + external;
  const int32_t treasury = player.Int(GameColumn::Joueurs_Tresorerie);
  const int32_t net = stable::ClampMoney(boarding - costs);
  const int32_t forecast = stable::ClampMoney(static_cast<int64_t>(treasury) + boarding - costs);
  player.Set(GameColumn::Joueurs_BudgetCourant, net);
  player.Set(GameColumn::Joueurs_BudgetPrevisionnel, forecast);
  GameRow human(server, stable::kHumanPlayer);
  // Income totals add this week's boarding to the lines that AddToTreasury booked on the human
  // player's row.
  player.Set(GameColumn::Joueurs_BudgetEntrees,
             stable::ClampMoney(static_cast<int64_t>(human.Int(GameColumn::Joueurs_Budget_Emprunt)) + boarding +
                                human.Int(GameColumn::Joueurs_Budget_VenteChevaux) +
                                human.Int(GameColumn::Joueurs_Budget_GainCourse) +
                                human.Int(GameColumn::Joueurs_Budget_GainPari)));
  player.Set(GameColumn::Joueurs_BudgetSorties,
             stable::ClampMoney(costs + human.Int(GameColumn::Joueurs_Budget_FraisCourse) +
                                human.Int(GameColumn::Joueurs_Budget_Achat)));
  // Example: a forecast of 0 or more, treasury 10000 and net -300 give -52 * -300 = 15600 > 10000,
  // so situation 2; a negative forecast always gives 3.
  int32_t situation = 1;
  if (forecast < 0)
    situation = 3;
  else if (-52 * static_cast<int64_t>(net) > treasury)
    situation = 2;
  server.Col(GameColumn::Joueurs_Situation_Financiere).SetInt(0, ROW_INDEX, situation);

  // 13. Values and the allowed overdraft.
  player.Set(GameColumn::Joueurs_ValeurChevaux, stable::ClampMoney(horseValue));
  player.Set(GameColumn::Joueurs_ValeurBatiments, stable::ClampMoney(buildingValue));
  // The allowed overdraft is 30% of the horse and building values, truncated: 40000 + 60000 gives
  // 30000. Analyse, called next, compares the debt with this value.
  player.Set(GameColumn::Joueurs_AF_DecouvertAutorise,
             static_cast<double>(sim::TruncateToInt(0.3 * static_cast<double>(horseValue + buildingValue))));

  // 14 and 15. Analysis and advice.
  Analyse(server, player, treasury, net, loan != 0);

  // 16. Objectives of a rich treasury.
  if (treasury > 10000000) CheckObjectives(server, kObjectiveTreasury10M);
  // Checked independently of the 10 million test, so a treasury above 20 million checks both
  // objectives on every run.
  if (treasury > 20000000) CheckObjectives(server, kObjectiveTreasury20M);
}

void Ecurie_ClearBudget(ZDServer& server) {
  // Only the human player's row is cleared, the same row the income and outflow totals read.
  GameRow human(server, stable::kHumanPlayer);
  for (GameColumn line : {GameColumn::Joueurs_Budget_Emprunt, GameColumn::Joueurs_Budget_VenteChevaux,
                          GameColumn::Joueurs_Budget_GainCourse, GameColumn::Joueurs_Budget_GainPari,
                          GameColumn::Joueurs_Budget_FraisCourse, GameColumn::Joueurs_Budget_Achat})
    human.Set(line, 0);
}

void AddToTreasury(ZDServer& server, int32_t amount, GameColumn line, int32_t playerKey) {
  Join& treasury = server.Col(GameColumn::Joueurs_Tresorerie);
  // The treasury takes the signed amount, while the budget line takes the magnitude: a purchase of
  // -500 raises its line by 500.
  treasury.SetInt(playerKey, ROW_KEY, stable::AddMoney(treasury.GetInt(playerKey, ROW_KEY), amount));
  if (line == kNoBudgetLine) return;
  Join& budgetLine = server.Col(line);
  // Widened before negation so that the most negative int still gives a positive magnitude.
  const int64_t magnitude = amount < 0 ? -static_cast<int64_t>(amount) : amount;
  budgetLine.SetInt(playerKey, ROW_KEY, stable::AddMoney(budgetLine.GetInt(playerKey, ROW_KEY), magnitude));
}
