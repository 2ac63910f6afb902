#pragma once
// The references of a game database that the server follows, checked row by
// row: every non-zero key must name a live row of its table, every building
// slot's base must start a group of three catalogue rows of one building
// type, and what is built or under works in a slot must be of the slot's
// type. BrokenForeignKeys lists what does not hold, one line each (empty
// when everything resolves).
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/Table.h"

namespace gamecheck {

struct Reference {
  std::string table;
  std::string column;
  std::string target;
};

// newWorld: also the horses' parents and the jockeys of the calendar's
// results, which only a new world has all of (horses die and the year end
// retires a tenth of the jockeys; the past results keep the keys they had);
// places: the places' building slots (a cup game deletes the slots, and no
// place is followed there again).
inline std::vector<Reference> FollowedReferences(bool newWorld, bool places) {
  std::vector<Reference> refs = {
      {"Chevaux", "fkIDEcurie", "Ecurie"},
      {"Chevaux", "fkIDVeto", "Personnel_Ext"},
      {"Chevaux", "fkIDMF", "Personnel_Ext"},
      {"Chevaux", "fkIDOsteo", "Personnel_Ext"},
      {"Chevaux", "fkIDNiveauCourse", "GainsMaxGrp"},
      {"Ecurie", "fkIDPlayer", "Joueurs"},
      {"Ecurie", "fkIDDessin1", "TGA_Jockey_Casaque"},
      {"Ecurie", "fkIDDessin2", "TGA_Jockey_Manche"},
      {"Ecurie", "fkIDDessin3", "TGA_Jockey_Toque"},
      {"Joueurs", "fkIDEcurie", "Ecurie"},
      {"Joueurs", "fkIDLieu", "Lieux"},
      {"Lieux", "fkIDPays", "Pays"},
      {"Hippodromes", "fkIDPays", "Pays"},
      {"Pistes", "fkIDHippodrome", "Hippodromes"},
      {"Batiments", "fkIDBatiment", "Batiments_DB"},
      {"Batiments", "fkIDBatenConstr", "Batiments_DB"},
      {"Batiments", "fkIDBatimentBase", "Batiments_DB"},
      {"Batiments", "fkIDPreRequis", "Batiments"},
      {"Personnel_Int", "fkIDJoueur", "Joueurs"},
      {"Planning", "fkIDCheval", "Chevaux"},
      {"Planning_Annee", "fkIDCategorie", "Categorie"},
      {"Planning_Annee", "fkIDPiste", "Pistes"},
      {"Planning_Annee", "fkIDNextVente", "Planning_Annee"},
      {"CurrentRace_Desc", "fkIDCourse", "Planning_Annee"},
      {"CurrentRace_Inscriptions", "fkIDCourse", "Planning_Annee"},
      {"CurrentRace_Inscriptions", "fkIDCheval", "Chevaux"},
      {"CurrentRace_Inscriptions", "fkIDJockey", "Jockeys"},
      {"GameInfo", "fkIDCurrentRace_Desc", "CurrentRace_Desc"},
      {"Top10", "fkIDCheval", "Chevaux"},
      {"Top10", "fkIDJockey", "Jockeys"},
      {"Top10", "fkIDEcurie", "Ecurie"},
      {"Agenda", "fkIDCheval", "Chevaux"},
      {"Agenda", "fkIDPlanningAnnee", "Planning_Annee"},
      {"Annonces", "fkIDCheval", "Chevaux"},
  };
  // A horse's parents may leave the world after its birth; only a new world
  // has them all.
  if (newWorld) {
    refs.push_back({"Chevaux", "fkIDPere", "Chevaux"});
    refs.push_back({"Chevaux", "fkIDMere", "Chevaux"});
  }
  for (int i = 1; places && i <= 3; ++i) refs.push_back({"Lieux", "fkIDBat" + std::to_string(i), "Batiments"});
  for (int p = 1; p <= 6; ++p) {
    refs.push_back({"Planning_Annee", "fkIDChev_" + std::to_string(p), "Chevaux"});
    if (newWorld) refs.push_back({"Planning_Annee", "fkIDJockey_" + std::to_string(p), "Jockeys"});
    refs.push_back({"Planning_Annee", "fkIDEcurie_" + std::to_string(p), "Ecurie"});
  }
  return refs;
}

inline bool LiveKey(Table* table, int32_t key) {
  if (table == nullptr || key <= 0) return false;
  const int32_t row = table->KeyToRow(key);
  return row >= 0 && !table->IsRowDeleted(row);
}

inline int32_t CellOf(Database& db, const std::string& table, const std::string& column, int32_t key) {
  return db.GetIntData((table + "." + column).c_str(), ROW_KEY, key);
}

inline std::vector<std::string> BrokenForeignKeys(Database& db, bool newWorld, bool places = true) {
  std::vector<std::string> broken;
  for (const Reference& ref : FollowedReferences(newWorld, places)) {
    Table* from = db.GetDatabaseTableByName(ref.table.c_str());
    Table* to = db.GetDatabaseTableByName(ref.target.c_str());
    if (from == nullptr || to == nullptr) {
      broken.push_back("missing table of " + ref.table + "." + ref.column + " -> " + ref.target);
      continue;
    }
    int32_t count = 0;
    int32_t first = 0;
    for (int32_t r = 0; r < from->GetNumRows(); ++r) {
      if (from->IsRowDeleted(r)) continue;
      const int32_t value = CellOf(db, ref.table, ref.column, from->RowToKey(r));
      if (value != 0 && !LiveKey(to, value)) {
        if (count++ == 0) first = from->RowToKey(r);
      }
    }
    if (count > 0)
      broken.push_back(ref.table + "." + ref.column + " -> " + ref.target + ": " + std::to_string(count) +
                       " rows, the first key " + std::to_string(first));
  }

  // Building slots: base + 0 to 2 are three levels of one type; what is
  // built or being built is of that type.
  Table* slots = db.GetDatabaseTableByName("Batiments");
  Table* catalogue = db.GetDatabaseTableByName("Batiments_DB");
  for (int32_t r = 0; slots != nullptr && catalogue != nullptr && r < slots->GetNumRows(); ++r) {
    if (slots->IsRowDeleted(r)) continue;
    const int32_t slot = slots->RowToKey(r);
    const int32_t base = CellOf(db, "Batiments", "fkIDBatimentBase", slot);
    const int32_t type = CellOf(db, "Batiments_DB", "Type", base);
    if (type == 0) broken.push_back("slot " + std::to_string(slot) + ": base " + std::to_string(base) + " has no type");
    for (int32_t offset = 0; offset <= 2; ++offset)
      if (!LiveKey(catalogue, base + offset) || CellOf(db, "Batiments_DB", "Type", base + offset) != type)
        broken.push_back("slot " + std::to_string(slot) + ": level " + std::to_string(offset + 1) +
                         " is not of the slot's type");
    for (const char* column : {"fkIDBatiment", "fkIDBatenConstr"}) {
      const int32_t built = CellOf(db, "Batiments", column, slot);
      if (built != 0 && CellOf(db, "Batiments_DB", "Type", built) != type)
        broken.push_back("slot " + std::to_string(slot) + ": " + column + " is not of the slot's type");
    }
  }
  return broken;
}

}  // namespace gamecheck
