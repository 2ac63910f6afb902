#pragma once
// How the programs treat the signals that would otherwise end them where
// they stand.
//
// SIGXFSZ (a write past the file-size limit, "ulimit -f") is ignored by
// every program: the write then fails with EFBIG as on a full disk, so a
// save reports its failure, the old file stays and the temporary goes,
// instead of the process dying in mid-save.
//
// SIGINT and SIGTERM, in a program that must end in order (bndrun), are
// noted and handed to a hook instead of ending the process at once; the
// program ends itself when it next looks, then by the same signal.

namespace platform {

// Ignores SIGXFSZ for the rest of the process; every program calls it
// first thing.
void IgnoreFileSizeSignal();

// From now on SIGINT and SIGTERM are noted and passed to hook (null for
// none), which runs inside the handler and must be safe there. A signal the
// process was started ignoring stays ignored.
void CatchEndSignals(void (*hook)(int signal));
// The signal that asked the process to end, 0 when none came.
int EndSignal();
// Ends the process by the signal EndSignal() gives, as the signal itself
// would have; returns when none came.
void EndBySignal();

}  // namespace platform
