#pragma once
// The message queue of the process's windows: SDL's events turned into
// window messages, taken one at a time, and handed to the procedure of the
// window they are for.
//
// What an event becomes:
//   focus gained / lost      WM_ACTIVATE (WA_ACTIVE / WA_INACTIVE), then
//                            WM_SETFOCUS / WM_KILLFOCUS
//   size changed, minimised,
//   maximised, restored      WM_SIZE (0 restored, 1 minimised, 2 maximised;
//                            lparam the client size)
//   close box; SIGINT or
//   SIGTERM (SDL's quit)     WM_CLOSE (the quit goes to every window)
//   exposed                  WM_PAINT
//   mouse motion             WM_SETCURSOR (client area, WM_MOUSEMOVE), then
//                            WM_MOUSEMOVE (lparam x, y; wparam MK_ flags)
//   button press / release   WM_SETCURSOR, then WM_[LRM]BUTTONDOWN /
//                            ...UP; a second click in quick succession
//                            gives ...DBLCLK instead of ...DOWN
//   wheel                    WM_MOUSEWHEEL (high word of wparam: notches x
//                            120; lparam the pointer's screen position)
//   key press / release      WM_KEYDOWN / WM_KEYUP (wparam the virtual
//                            key); Return, Backspace, Tab and Escape also
//                            give their WM_CHAR
//   typed text               one WM_CHAR per Windows-1252 character
// Events of no interest give nothing.
#include <cstdint>

#include "platform/sdl/WindowMessage.h"

namespace platform {

// Takes the next message into out; false when none is waiting. Messages
// posted with PostWindowMessage come first, then SDL's events in order.
bool PeekWindowMessage(WindowMessage& out);
// Blocks until an event arrives or timeoutMs have passed (negative: no
// limit); the event stays in the queue. False on timeout.
bool WaitWindowMessage(int32_t timeoutMs);
// Hands the message to the procedure of its window, or of every window for
// window 0. Returns the last procedure's result; 0 when no window takes it.
int64_t DispatchWindowMessage(const WindowMessage& message);
// Queues a message as if the system had sent it.
void PostWindowMessage(const WindowMessage& message);
// Drops every waiting message and event.
void FlushWindowMessages();

}  // namespace platform
