#pragma once
// The one pool of helper threads the engine's libraries share, for work that
// splits into independent jobs of a sizeable minimum (deflating a large
// file's segments). The threads are started once, at the first batch that
// wants them, and wait for work from then on: a batch never pays for
// starting threads.
//
//   RunJobs(count, [&](size_t i) { ... job i ... });
//
// The calling thread takes jobs too, so a batch always moves on even when
// the pool is busy with another caller's batch (it then runs alone on the
// calling thread).
#include <cstddef>
#include <functional>

// The most helper threads a batch uses beside the calling thread.
constexpr unsigned kMostPoolHelpers = 7;

// Runs job(0) ... job(count - 1), each once, on the calling thread and up
// to `helpers` pooled threads (no more than the processors this process
// may use, less one), and returns when all are done. helpers 0, or a count
// of 1, runs every job here.
void RunJobs(size_t count, unsigned helpers, const std::function<void(size_t)>& job);
