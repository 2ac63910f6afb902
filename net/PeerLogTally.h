#pragma once
// What one peer makes the program log, counted by kind of line. Within a
// window of kWindowMs, the first kLinesPerKind lines of each kind (or the
// count set with SetLinesPerKind) are written; the others are only counted,
// and once the window is over one line says how many were left out (of the
// kind that left out the most, shown by its first, and of the others
// together). A
// peer that sends the same faulty message thousands of times a second thus
// costs a few lines, not a line a message.
//
// A count may also hold a budget of lines across all its kinds
// (SetBudget): a burst of lines, given back one a window. A peer then gets
// its first lines of each kind written, however many kinds it makes, while
// a peer that keeps at it writes a line a window.
#include <cstdint>

#include "core/LogGate.h"

class PeerLogTally : public LogGate {
public:
  static constexpr int kKinds = 8;
  static constexpr uint32_t kLinesPerKind = 20;
  static constexpr uint32_t kWindowMs = 10000;
  static constexpr uint32_t kShownLength = 160;

  // How the peer is named in the counts ("a.b.c.d:port").
  void SetPeer(const char* name);
  const char* Peer() const { return peer_; }
  void SetLinesPerKind(uint32_t lines) { linesPerKind_ = lines; }
  // Lines written across all kinds: at most burst at once, one more for
  // each window that passes (0: no budget, only the lines per kind).
  void SetBudget(uint32_t burst);
  // Lines of one format whose text differs (a refused message's name) are
  // kinds of their own: with a budget, an address's first refused messages
  // are each written while the same one repeated is written once.
  void SetKindsByLine(bool byLine) { byLine_ = byLine; }
  // True when the budget has come back whole (always without a budget):
  // whoever takes the count over starts from a full budget.
  bool Rested() const;

  bool Admit(const char* format, const char* text) override;
  // A line that says what was done about the peer (its connection closed
  // for what it sent), not what it sent: one of each format a window is
  // written whatever its budget and its other kinds (as many a window as
  // a kind's lines, all verdicts together), so that a burst of what the
  // peer sent never hides what became of it. The others are counted and
  // told once the window is over, like any kind's.
  bool AdmitVerdict(const char* format, const char* text);
  // True when a line of the kind came in the current window.
  bool Has(const char* format) const;
  // The lines of the kind are judged elsewhere for the rest of the window
  // (Delegated says so): this count neither writes nor counts them.
  void Delegate(const char* format);
  bool Delegated(const char* format) const;
  // Writes the counts of a window that is over (of the current one too
  // when force), and starts a new window.
  void Flush(bool force);
  // Lines left out so far, all windows together.
  uint64_t Dropped() const { return droppedTotal_; }

private:
  struct Kind {
    const char* format = nullptr;
    uint64_t line = 0;
    uint32_t written = 0;
    uint32_t dropped = 0;
    bool delegated = false;
    char first[kShownLength + 1] = {};
  };
  // The kind after the kKinds places takes every line whose kind found no
  // place of its own; the one after it counts the verdicts (AdmitVerdict).
  static constexpr int kShared = kKinds, kVerdicts = kKinds + 1;
  Kind kinds_[kKinds + 2];
  // The kind of the format, opening a window when none is; a new kind takes
  // a free place, or the last one when none is free.
  Kind* KindOf(const char* format, const char* text = nullptr);
  const Kind* Find(const char* format) const;
  // Opens a window when none is, after writing the counts of one that is over.
  void OpenWindow();
  // Counts a line of the kind that is not written; false.
  bool Drop(Kind* kind, const char* text);
  bool windowOpen_ = false;
  uint32_t windowStart_ = 0;
  uint64_t droppedTotal_ = 0;
  uint32_t linesPerKind_ = kLinesPerKind;
  // The lines the budget still allows, as of budgetTime_.
  uint32_t Budget() const;
  bool byLine_ = false;
  uint32_t burst_ = 0;
  uint32_t budget_ = 0;
  uint32_t budgetTime_ = 0;
  char peer_[48] = "a peer";
};
