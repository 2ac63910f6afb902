#pragma once
// Hints to the system about large memory areas.
#include <cstddef>

namespace platform {

// Brings in, in one go, the pages of [p, p + n) that are about to be written
// whole (an array a file is read into), instead of one fault per page.
// Harmless where the system cannot.
void PrefaultForWrite(void* p, size_t n);

}  // namespace platform
