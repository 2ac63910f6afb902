// The game server's nine working subsets of the game database and the
// filters that choose their rows. Every filter drops the subset's earlier
// selection of its first table, adds its conditions to the subset's query in
// a fixed order and runs the query; the accessors bound on the subset then
// see only the selected rows.
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "database/TableSubset.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// Unused entries of the two arrays are left null by the initialiser, and the loops stop at the
// first null.
struct WorkingSubsetSpec {
  const char* name;
  const char* tables[3];       // the tables the subset shows, every column
  const char* queryTables[3];  // the query's selections, the driving table first
};

// CreateWorkingSubsets indexes this table by the same number as subsets_, and Index turns a
// WorkingSubset into that number, so the entries must follow the enumeration's order. The entries
// subset shows three tables, and its query reaches horses and jockeys through the entries' foreign
// keys.
const WorkingSubsetSpec kSpecs[kWorkingSubsetCount] = {
    {"SubsetPlanning", {"Planning"}, {"Planning"}},
    {"SubsetPersoInt", {"Personnel_Int"}, {"Personnel_Int"}},
    {"Subset Chevaux", {"Chevaux"}, {"Chevaux"}},
    {"Subset Insc",
     {"CurrentRace_Inscriptions", "Chevaux", "Jockeys"},
     {"CurrentRace_Inscriptions", "CurrentRace_Inscriptions.fkIDCheval.Chevaux",
      "CurrentRace_Inscriptions.fkIDJockey.Jockeys"}},
    {"Subset Planning annee", {"Planning_Annee"}, {"Planning_Annee"}},
    {"Subset Gen nom chevaux", {"Gen_NomChevaux"}, {"Gen_NomChevaux"}},
    {"Subset Commentaire jockey", {"CommentaireJockey"}, {"CommentaireJockey"}},
    {"Subset Jockey Insc", {"Jockeys"}, {"Jockeys"}},
    {"Subset Chevaux noms", {"Chevaux_Names"}, {"Chevaux_Names"}},
};

// 24 + 9 - 1 = 32.
constexpr int32_t kLastQuerySlot = ZDServer::kFirstQuerySlot + kWorkingSubsetCount - 1;

int32_t Index(WorkingSubset subset) { return static_cast<int32_t>(subset); }

}  // namespace

void ZDServer::CreateWorkingSubsets() {
  // Slot 32 needs 33 slots: a manager with 32 or fewer is grown to exactly 33.
  if (databases_->GetNumQuery() <= kLastQuerySlot) {
    // The working subsets' queries live in fixed slots 24 to 32.
    Log("ZDServer: the database manager has %d query slots; growing it to %d for the working subsets\n",
        databases_->GetNumQuery(), kLastQuerySlot + 1);
    databases_->SetNumQuery(kLastQuerySlot + 1);
  }
  for (int32_t i = 0; i < kWorkingSubsetCount; ++i) {
    const WorkingSubsetSpec& spec = kSpecs[i];
    WorkingSubsetRecord& record = subsets_[i];
    const int32_t handle = databases_->CreateSubset(spec.name, gameDatabase_);
    // A failed creation (handle 0 or below) is kept as 0; the record's table stays null until a
    // view is selected.
    record.handle = handle > 0 ? handle : 0;
    record.table = nullptr;
    Subset* subset = databases_->AsSubset(record.handle);
    // Without a subset, no views are selected and the query slot is not bound to it.
    if (subset == nullptr) continue;
    for (int32_t t = 0; t < 3 && spec.tables[t] != nullptr; ++t) {
      TableSubset* view = subset->SelectTable(spec.tables[t]);
      if (view != nullptr) view->SelectColumns("*");
      // Only the first table's view is kept; it is the one BeginFilter resets and
      // WorkingSubsetTable returns.
      if (t == 0) record.table = view;
    }
    // Binds the subset's own slot; BeginFilter later checks that the query there still belongs to
    // this subset.
    databases_->SetQuery(record.querySlot, record.handle);
    Query* query = databases_->GetQuery(record.querySlot);
    if (query == nullptr) continue;
    // The driving table is selected first, as the spec lists it.
    for (int32_t t = 0; t < 3 && spec.queryTables[t] != nullptr; ++t) query->SelectTable(spec.queryTables[t]);
  }
  // The default selections: each filter with no condition picks every row.
  FilterPlanning(0);
  FilterStaff(0);
  ResetHorseFilter();
  // Boarding 2 is neither 0 nor 1, so FilterHorses adds no boarding condition and boarders are
  // selected too.
  horseFilter.boarding = 2;
  FilterHorses();
  FilterEntries(0);
  FilterCalendar(kNoCondition, kNoCondition, kNoCondition, kNoCondition, kNoCondition);
}

int32_t ZDServer::WorkingSubsetHandle(WorkingSubset subset) const {
  const int32_t i = Index(subset);
  // Handle 0 for a value outside the nine.
  return (i >= 0 && i < kWorkingSubsetCount) ? subsets_[i].handle : 0;
}

int32_t ZDServer::WorkingSubsetQuerySlot(WorkingSubset subset) const {
  const int32_t i = Index(subset);
  // -1 for a value outside the nine, as 0 is itself a valid query slot number.
  return (i >= 0 && i < kWorkingSubsetCount) ? subsets_[i].querySlot : -1;
}

TableSubset* ZDServer::WorkingSubsetTable(WorkingSubset subset) const {
  const int32_t i = Index(subset);
  if (i < 0 || i >= kWorkingSubsetCount || databases_ == nullptr) return nullptr;
  // A subset a script deleted since leaves no view behind.
  return databases_->AsSubset(subsets_[i].handle) != nullptr ? subsets_[i].table : nullptr;
}

// The subset's query, with the first table's selection dropped when reset
// is set; null (nothing to filter) when the subset or its query is gone or
// the query slot now holds another subset's query.
Query* ZDServer::BeginFilter(WorkingSubset subset, bool reset) {
  const int32_t i = Index(subset);
  if (databases_ == nullptr || i < 0 || i >= kWorkingSubsetCount) return nullptr;
  Subset* object = databases_->AsSubset(subsets_[i].handle);
  if (object == nullptr) return nullptr;
  Query* query = databases_->GetQuery(subsets_[i].querySlot);
  // A script may have deleted the subset or put another query in the slot; the filter then runs
  // nothing, instead of filtering the wrong subset.
  if (query == nullptr || query->GetSubset() != object) return nullptr;
  // Only the first table's view is reset, and only when reset is set.
  if (reset && subsets_[i].table != nullptr) subsets_[i].table->Reset(false);
  return query;
}

void ZDServer::EndFilter(Query* query) { query->Execute(false); }

void ZDServer::FilterPlanning(int32_t horseKey) {
  Query* q = BeginFilter(WorkingSubset::SubsetPlanning, true);
  if (q == nullptr) return;
  // Key 0 selects every planning row.
  if (horseKey != 0) q->SelectWhereIntEqual("Planning.fkIDCheval", horseKey);
  EndFilter(q);
}

void ZDServer::FilterStaff(int32_t playerKey) {
  Query* q = BeginFilter(WorkingSubset::SubsetPersoInt, true);
  if (q == nullptr) return;
  if (playerKey != 0) q->SelectWhereIntEqual("Personnel_Int.fkIDJoueur", playerKey);
  EndFilter(q);
}

// Assigns a default-constructed HorseFilter and runs no query.
void ZDServer::ResetHorseFilter() { horseFilter = HorseFilter(); }

void ZDServer::FilterHorses() {
  Query* q = BeginFilter(WorkingSubset::SubsetChevaux, true);
  if (q == nullptr) return;
  const HorseFilter& f = horseFilter;
  constexpr int32_t kAny = HorseFilter::kAny;
  // Each criterion has its own "any" value: kAny for most, 3 for sex, 4 for sale type and ghost, 0
  // for sire and dam, and any boarding value other than 0 or 1.
  if (f.raceLevel != kAny) q->SelectWhereIntEqual("Chevaux.fkIDNiveauCourse", f.raceLevel);
  if (f.breed != kAny) q->SelectWhereIntEqual("Chevaux.fkIDRace", f.breed);
  if (f.sex != 3) q->SelectWhereIntEqual("Chevaux.fkIDSexe", f.sex);
  if (f.stable != kAny) q->SelectWhereIntEqual("Chevaux.fkIDEcurie", f.stable);
  if (f.boarding == 0) q->SelectWhereIntEqual("Chevaux.bEnPension", 0);
  if (f.boarding == 1) q->SelectWhereIntDifferent("Chevaux.bEnPension", 0);
  if (f.saleType != 4) q->SelectWhereIntEqual("Chevaux.fkIDVente_Type", f.saleType);
  if (f.ghost != 4) q->SelectWhereIntEqual("Chevaux.bFantome", f.ghost);
  if (f.sire != 0) q->SelectWhereIntEqual("Chevaux.fkIDPere", f.sire);
  if (f.dam != 0) q->SelectWhereIntEqual("Chevaux.fkIDMere", f.dam);
  if (f.excludedStable != kAny) q->SelectWhereIntDifferent("Chevaux.fkIDEcurie", f.excludedStable);
  // A threshold of 0 also adds no condition, so gainsAbove cannot ask for gains above 0.
  if (f.gainsAbove != kAny && f.gainsAbove != 0) q->SelectWhereIntGreaterThan("Chevaux.Gains", f.gainsAbove);
  if (f.gainsBelow != kAny) q->SelectWhereIntLessThan("Chevaux.Gains", f.gainsBelow);
  if (f.ageAbove != kAny) q->SelectWhereIntGreaterThan("Chevaux.Age", f.ageAbove);
  if (f.ageBelow != kAny) q->SelectWhereIntLessThan("Chevaux.Age", f.ageBelow);
  if (f.lastRaceAfter != kAny) q->SelectWhereIntGreaterThan("Chevaux.DernCrs_Sem", f.lastRaceAfter);
  // Owned-only means a stable key other than 0.
  if (f.ownedOnly != 0) q->SelectWhereIntDifferent("Chevaux.fkIDEcurie", 0);
  if (f.scoredOnly != 0) q->SelectWhereFloatDifferent("Chevaux.fScoreTemp", 0.0f);
  EndFilter(q);
}

void ZDServer::FilterEntries(int32_t raceKey) {
  Query* q = BeginFilter(WorkingSubset::SubsetInsc, true);
  if (q == nullptr) return;
  if (raceKey != 0) q->SelectWhereIntEqual("CurrentRace_Inscriptions.fkIDCourse", raceKey);
  EndFilter(q);
}

void ZDServer::SortEntriesByGrid(int32_t raceKey) {
  // Filtering first leaves only this race's entries for the sort to order.
  FilterEntries(raceKey);
  stable::SortInRowOrder(Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille), 1);
}

void ZDServer::FilterCalendar(int32_t eventType, int32_t week, int32_t breed, int32_t group,
                              int32_t meetingIndex) {
  Query* q = BeginFilter(WorkingSubset::SubsetPlanningAnnee, true);
  if (q == nullptr) return;
  if (eventType != kNoCondition) q->SelectWhereIntEqual("Planning_Annee.eEvenementType", eventType);
  if (week != kNoCondition) q->SelectWhereIntEqual("Planning_Annee.Semaine", week);
  // The breed is read through the category's foreign key, not from a column of the calendar row.
  if (breed != kNoCondition) q->SelectWhereIntEqual("Planning_Annee.fkIDCategorie.Categorie.Race", breed);
  if (group != kNoCondition) q->SelectWhereIntEqual("Planning_Annee.eGroupe", group);
  if (meetingIndex != kNoCondition) q->SelectWhereIntEqual("Planning_Annee.IndexReunion", meetingIndex);
  EndFilter(q);
}

void ZDServer::FilterNameParts(int32_t sex, int32_t language, int32_t component) {
  Query* q = BeginFilter(WorkingSubset::SubsetGenNomChevaux, true);
  if (q == nullptr) return;
  // The remainder keeps the dividend's sign, as C's does; computed in 64
  // bits so that the largest sex value does not overflow.
  const int32_t otherSex = static_cast<int32_t>((static_cast<int64_t>(sex) + 1) % 2);
  q->SelectWhereIntDifferent("Gen_NomChevaux.Sexe", otherSex);
  // Language 2 adds no condition; the component below always adds one.
  if (language != 2) q->SelectWhereIntEqual("Gen_NomChevaux.Langue", language);
  q->SelectWhereIntEqual("Gen_NomChevaux.Composant", component);
  EndFilter(q);
}

void ZDServer::FilterJockeyComments(int32_t place1, int32_t place2, int32_t place3, int32_t result) {
  Query* q = BeginFilter(WorkingSubset::SubsetCommentaireJockey, true);
  if (q == nullptr) return;
  if (place1 != 4) q->SelectWhereIntEqual("CommentaireJockey.Place1", place1);
  if (place2 != 4) q->SelectWhereIntEqual("CommentaireJockey.Place2", place2);
  if (place3 != 4) q->SelectWhereIntEqual("CommentaireJockey.Place3", place3);
  q->SelectWhereIntEqual("CommentaireJockey.Resultat_Course", result);
  EndFilter(q);
}

void ZDServer::FilterFreeJockeys(int32_t reset) {
  // With reset 0 the earlier selection of the jockeys view is not dropped before this query runs.
  Query* q = BeginFilter(WorkingSubset::SubsetJockeyInsc, reset != 0);
  if (q == nullptr) return;
  q->SelectWhereIntEqual("Jockeys.bBidon", 0);
  q->SelectWhereIntEqual("Jockeys.bLibre", 1);
  EndFilter(q);
}

void ZDServer::FilterFreeHorseNames(int32_t age, int32_t breed, int32_t sex) {
  Query* q = BeginFilter(WorkingSubset::SubsetChevauxNoms, true);
  if (q == nullptr) return;
  // Only names not yet used (bUsed 0) that match all three arguments.
  q->SelectWhereIntEqual("Chevaux_Names.bUsed", 0);
  q->SelectWhereIntEqual("Chevaux_Names.Sexe", sex);
  q->SelectWhereIntEqual("Chevaux_Names.Race", breed);
  q->SelectWhereIntEqual("Chevaux_Names.Age", age);
  EndFilter(q);
}
