#pragma once
// The connections a hosting game keeps: one slot each, logged in or not.
// The host's script (data/scripts/network.bnd) keeps its table of
// connections in arrays of this many entries and takes no connection past
// them, except that one that has not logged in makes room for a newcomer:
// the oldest idle one (its machine sent nothing yet) before any login under
// way. The scripts have it through the declarations "zdtool engine-codes"
// writes.
#include <cstdint>

namespace hosting {

constexpr int32_t kConnectionSlots = 16;

}  // namespace hosting
