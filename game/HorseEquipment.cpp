// A horse's equipment taken from its preferences as its knowledge grows.
#include "game/HorseEquipment.h"

#include "game/GameRow.h"

void UpdateEquipment(ZDServer& server, int32_t horse) {
  const GameRow h(server, horse);
  const int32_t knowledge = h.Int(GameColumn::Chevaux_Connaissance);
  if (knowledge < 7 || knowledge > 9) return;
  h.Set(GameColumn::Chevaux_Familier, h.Int(GameColumn::Chevaux_PrefFamilier));
  if (knowledge >= 8) h.Set(GameColumn::Chevaux_Oeilleres, h.Int(GameColumn::Chevaux_PrefOeilleres));
  if (knowledge == 9) h.Set(GameColumn::Chevaux_Bouchons, h.Int(GameColumn::Chevaux_PrefBouchons));
}
