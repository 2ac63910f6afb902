#pragma once
// The player's in-house staff ("Personnel_Int"): their morale and how it
// spreads, their weekly occupation and free capacity from the horses, the
// buildings and each other, and new staff members for the adverts.
#include <cstdint>

class ZDServer;

// Staff types of "Personnel_Int.Type".
constexpr int32_t kStaffLad = 1;
constexpr int32_t kStaffHeadTrainer = 2;
constexpr int32_t kStaffSecretary = 3;
constexpr int32_t kStaffMaintenance = 4;
constexpr int32_t kStaffMoraleManager = 5;
constexpr int32_t kStaffCareManager = 6;

// Modes of Ecurie_UpdateOccupationEtMoralPersonnel.
constexpr int32_t kStaffModeDismissal = 1;   // a staff member left: everyone's morale falls
constexpr int32_t kStaffModeHiring = 2;      // a staff member was hired: everyone's morale rises
constexpr int32_t kStaffModeWeekly = 3;      // the weekly morale update
constexpr int32_t kStaffModeOccupation = 4;  // occupation only

// Morale (by mode, see above; staffKey is read by mode 1 only), then every
// staff member's morale and a lad's skills, the morale manager's lift, and the
// week's occupation and free capacity of the human player's staff with the
// work left over for external staff.
void Ecurie_UpdateOccupationEtMoralPersonnel(ZDServer& server, int32_t mode, int32_t staffKey);

// A new candidate of that type, employed by nobody, with a generated name,
// random stability, morale, management style, capacity and salary. Returns
// the new "Personnel_Int" key, 0 when the table refused the row.
int32_t CreateStaffMember(ZDServer& server, int32_t type);
