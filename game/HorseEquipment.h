#pragma once
// A horse's equipment follows its knowledge: from knowledge 7 it wears what it
// prefers as the familiar, from 8 also the blinkers, from 9 also the ear plugs.
#include <cstdint>

class ZDServer;

// At knowledge exactly 7, "Familier" takes "PrefFamilier"; at 8 "Oeilleres"
// takes "PrefOeilleres" too; at 9 "Bouchons" takes "PrefBouchons" too. Other
// levels change nothing.
void UpdateEquipment(ZDServer& server, int32_t horse);
