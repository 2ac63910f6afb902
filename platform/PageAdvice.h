#pragma once
// Hints to the system about large memory areas.
#include <cstddef>

namespace platform {

// The size of a large page, which AskForLargePages asks for.
constexpr size_t kLargePageSize = size_t{2} << 20;

// Brings in, in one go, the pages holding [p, p + n), which is about to be
// written whole (an array a file is read into), instead of one fault per
// page. Harmless where the system cannot.
void PrefaultForWrite(void* p, size_t n);

// Hands the whole pages inside [p, p + n) of memory this process wrote back
// to the system: they read as zeros afterwards. For a large buffer whose
// front has been copied out and is not read again. Harmless where the
// system cannot.
void GiveBackPages(void* p, size_t n);

// Asks the system to back the whole large pages inside [p, p + n) with
// large pages, for a big array that is filled from its start: a page first
// written then costs one fault for 2 MiB instead of one a 4 KiB page, and
// fewer first touches. An array that stops short of its range holds up to
// a large page past what it wrote (KeepSmallPages, once its end is known,
// avoids that). Harmless where the system cannot.
void AskForLargePages(void* p, size_t n);

// Keeps the large pages that hold any byte of [p, p + n) out of
// AskForLargePages's reach: those not brought in yet are populated as
// small pages. For an array whose end is known at last, so that it holds no
// large page past its end. Harmless where the system cannot.
void KeepSmallPages(void* p, size_t n);

}  // namespace platform
