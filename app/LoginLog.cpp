#include "app/LoginLog.h"

#include "core/Log.h"
#include "core/LogGate.h"

void LoginLog::Write(const std::string& subject, const std::string& line, bool player) {
  // The subject's count alone judges the line, whichever connection's
  // message is being handled.
  ScopedLogGate gate(&(player ? players_ : addresses_).For(subject, subject.c_str()));
  Log("%s\n", line.c_str());
}

void LoginLog::Flush(bool force) {
  players_.Flush(force);
  addresses_.Flush(force);
}
