#pragma once
// The weekly management tick of the career game. One call advances the whole
// game database by a week: the horses' training and condition, every player's
// staff, budget, treasury, loan and building works, retirements and their
// replacements, the sales of the player's horses, adverts, sale announcements,
// renown and annual gains, the calendar with the year end, the weather of the
// new week and the rankings. Its whole state is in the game database; every
// random draw comes from the shared generator, so a seeded game replays the
// same weeks.
class ZDServer;

// Advances the game by one week (the script native of the same name).
void Ecurie_NextWeek(ZDServer& server);

// Every calendar row's "SemaineReportee" = its week, plus 52 when it is
// before the current week, so that the coming events sort after this week.
// Leaves the calendar filter open.
void UpdatePostponedWeeks(ZDServer& server);
