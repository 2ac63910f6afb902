#pragma once
// Hints to the system about large memory areas.
#include <cstddef>

namespace platform {

// Brings in, in one go, the pages holding [p, p + n), which is about to be
// written whole (an array a file is read into), instead of one fault per
// page. Harmless where the system cannot.
void PrefaultForWrite(void* p, size_t n);

// Hands the whole pages inside [p, p + n) of memory this process wrote back
// to the system: they read as zeros afterwards. For a large buffer whose
// front has been copied out and is not read again. Harmless where the
// system cannot.
void GiveBackPages(void* p, size_t n);

}  // namespace platform
