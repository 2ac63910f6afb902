#pragma once
// The text keys the game server and the race world use. What they post
// (informations, news, adverts, agenda entries, tips, bids, the financial
// analysis) names rows of the formatted strings table; what they copy into
// the game database or hand to the scripts (advert wording, analysis and
// advice, loading notices) names rows of the local strings table. Both are
// tables of the local settings with one text column per language, and each
// needs every key below in every language; the keys a game database holds
// in its own columns are listed by column.
#include <cstdint>

struct TextKeyRange {
  int32_t first;
  int32_t last;
};

// "Formated_Strings" rows.
inline constexpr TextKeyRange kFormattedTextKeys[] = {
    {86, 86},    // a horse's feeding is unbalanced
    {129, 142},  // season, buildings, care, foals, debt, staff morale, external staff
    {143, 149},  // adverts: boarding (143, 146 to 148), building, staff, horses for sale
    {150, 151},  // the horse sale's invitation and reminder
    {152, 157},  // the financial analysis
    {163, 167},  // the bidders' words at a sale
    {169, 171},  // weather
    {173, 176},  // levels, a retiring champion, rankings
    {184, 184},  // a boarding stay ends
    {186, 187},  // a horse sold or not
    {195, 196},  // sale weeks in the agenda
    {199, 231},  // tips
    {310, 310},  // an objective reached
    {315, 316},  // sale weeks in the agenda
    {323, 323},  // how the player's horse ran
    {343, 343},  // a horse of the stable retires
    {357, 360},  // frost and rain
};

// "Local_Strings" rows.
inline constexpr TextKeyRange kLocalTextKeys[] = {
    {217, 217},    // lad
    {233, 234},    // the two breeds
    {947, 948},    // secretary, maintenance
    {1455, 1462},  // staff adverts
    {1465, 1476},  // building adverts and horses for sale
    {1490, 1495},  // horses for sale
    {1524, 1529},  // the financial analysis
    {1531, 1535},  // overdraft warnings and advice
    {1751, 1751},  // making the world
    {1830, 1833},  // the magazine's titles
};

// Game database columns whose values are text keys, and the table they name.
struct TextKeyColumn {
  const char* path;
  bool formatted;
};

inline constexpr TextKeyColumn kTextKeyColumns[] = {
    {"Chargements.fkszIDNom", false},
    {"NiveauCourse.fkszIDNiveau", false},
    {"Batiments.fkszIDstring", false},
    {"eTypePerso_Int.fkszIDDesc", false},
    {"Batiments_DB.fkIDformated_Desc", true},
    {"CommentaireJockey.fkIDformatedCommentaire", true},
    {"NomDeCourse.fkIDString", false},           // a race's name, by week
    {"NomDeCoursePre.fkIDFormString", true},     // its prefix, by calendar template
};
