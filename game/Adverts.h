#pragma once
// The weekly magazine's adverts ("Annonces"): horses to board, horses for
// sale, staff to hire and buildings to build, renewed each week; what
// answering an advert does; and the cleaning of the player's agenda.
#include <cstdint>

class ZDServer;

// Kinds of "Annonces.eType".
constexpr int32_t kAdvertBoarding = 0;
constexpr int32_t kAdvertHorseSale = 1;
constexpr int32_t kAdvertBuilding = 2;
constexpr int32_t kAdvertStaff = 3;
constexpr int32_t kAdvertInvitation = 4;

// Last week's adverts go, with what nobody answered (the proposed boarders
// and staff candidates are deleted, the horses offered for sale withdrawn);
// then new boarding offers (when the player has free box places and the
// building of type 18), staff offers, horses for sale and buildings are drawn.
// A non-zero newGame puts 40 horses on sale, ten of each race level 1 to 4.
void RenewAnnonces(ZDServer& server, int32_t newGame);

// The player answers the advert of that key: the boarder joins his stable,
// the horse is bought, the building works start, the candidate is hired, or
// the sale invitation goes into the agenda. An advert already answered, a
// key that names no advert, or the sale of a horse the player already owns
// changes nothing.
void Ecurie_ReponseALAnnonce(ZDServer& server, int32_t advertKey);

// Deletes every agenda row whose event type is not 1, 2, 3 or 10.
void Ecurie_PurgeAgendaDuSuperflu(ZDServer& server);
