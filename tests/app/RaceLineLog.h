#pragma once
// The race line as a game's log keeps it each time it is drawn:
// "  12 s, 180 / 2400 m, Place 3/15, Energy 87 %, Pace jockey, Whip 100".
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace apptest {

struct RaceLine {
  int32_t clock = 0;  // s of the race's clock
  int32_t done = 0;   // m the followed runner has run
  int32_t total = 0;  // m of the race
  std::string pace;   // "jockey" while he rides it, else the pace asked ("+1.5")
  size_t at = 0;      // where the line starts in the log
};

inline std::vector<RaceLine> RaceLines(const std::string& log) {
  std::vector<RaceLine> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    const std::string text = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    RaceLine line;
    line.at = at;
    int used = 0;
    if (std::sscanf(text.c_str(), "  %d s, %d / %d m%n", &line.clock, &line.done, &line.total, &used) == 3 &&
        used > 0) {
      const std::string marker = ", Pace ";
      const size_t pace = text.find(marker);
      if (pace != std::string::npos) {
        const size_t start = pace + marker.size();
        line.pace = text.substr(start, text.find(',', start) - start);
      }
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace apptest
