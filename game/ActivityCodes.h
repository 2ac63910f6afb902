#pragma once
// The activities of a horse's week: the values of "Planning.Activite", one a
// week of the horse's 70-week planning ring. The week simulation applies
// them, the trainers choose them, the budget prices them, and the game's
// scripts show and set them: every one of them names an activity by these
// constants (the scripts through the declarations "zdtool engine-codes"
// writes from this list).
#include <cstdint>

namespace activities {

constexpr int32_t kEducation = 1;      // 1 to 9: education sessions (knowledge)
constexpr int32_t kLastEducation = 9;
constexpr int32_t kRacingWeek = 10;
constexpr int32_t kRest = 11;
constexpr int32_t kReturnToForm = 12;
constexpr int32_t kMaintenanceCanter = 13;
constexpr int32_t kSpeedCanter = 14;
constexpr int32_t kEnduranceCanter = 15;
constexpr int32_t kAccelerationCanter = 16;
constexpr int32_t kBehaviourWork = 17;
constexpr int32_t kTechniqueWork = 18;
constexpr int32_t kIll = 19;
constexpr int32_t kInjured = 20;
constexpr int32_t kPregnant = 21;  // a mare in foal, from her 13th week on
constexpr int32_t kLast = kPregnant;

}  // namespace activities
