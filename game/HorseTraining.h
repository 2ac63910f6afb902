#pragma once
// The weekly training choice. A horse whose training the player delegates
// gets this week's activity from the training centre's programme (random,
// strengths or weaknesses) or from the head trainer's weights, and a lad;
// before that, a safety rule tapers before a race and sends an injured or
// worn horse to rest or to return-to-form weeks. The computer horses take
// their activity from the same choice.
#include <cstdint>

class ZDServer;

// Training centre programmes ("Planning.TrainCentre_Type").
constexpr int32_t kProgrammeRandom = 1;
constexpr int32_t kProgrammeStrengths = 2;
constexpr int32_t kProgrammeWeaknesses = 3;

// The activity the programme picks for the horse: education (1), behaviour
// (17) or technique (18) work from its mental scores, or a speed (14),
// endurance (15) or acceleration (16) canter from its physical values. The
// random programme draws one of the six (never education at knowledge 9);
// strengths and weaknesses draw which group and take its best or worst.
// Returns 0 (no activity) for any other programme, drawing nothing.
int32_t ChooseTraining(ZDServer& server, int32_t horse, int32_t programme);

// This week's activity and lad of every horse of the human player's stable
// that is not boarded and whose training is delegated (training centre or
// head trainer), best earners of the year first.
void UpdateHorseTraining(ZDServer& server);
