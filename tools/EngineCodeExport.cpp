/*
 * Writes the numbers the engine shares with the scripts as script declarations. A fixed table
 * lists each name with the engine constant it takes its value from; the text is built in table
 * order and then saved whole through DumpFile.
 */
#include "tools/EngineCodeExport.h"

#include <cstdint>
#include <cstdio>

#include "app/HostConnections.h"
#include "core/Log.h"
#include "game/ActivityCodes.h"
#include "tools/DumpFile.h"

namespace {

// A declaration, or (with no name) the heading of the group that follows,
// which names the header that defines it.
struct EngineCode {
  const char* name;
  int32_t value;
  const char* note;
};

// The order here is the order in the file. A note may contain a line break followed by "// " to
// carry on into a second comment line, as the connections heading does.
constexpr EngineCode kCodes[] = {
    {nullptr, 0, "The activities of a horse's week (\"Planning.Activite\"): game/ActivityCodes.h."},
    {"ACTIVITY_EDUCATION", activities::kEducation, "1 to 9: education sessions"},
    {"ACTIVITY_LAST_EDUCATION", activities::kLastEducation, nullptr},
    {"ACTIVITY_RACING_WEEK", activities::kRacingWeek, nullptr},
    {"ACTIVITY_REST", activities::kRest, nullptr},
    {"ACTIVITY_RETURN_TO_FORM", activities::kReturnToForm, nullptr},
    {"ACTIVITY_MAINTENANCE_CANTER", activities::kMaintenanceCanter, nullptr},
    {"ACTIVITY_SPEED_CANTER", activities::kSpeedCanter, nullptr},
    {"ACTIVITY_ENDURANCE_CANTER", activities::kEnduranceCanter, nullptr},
    {"ACTIVITY_ACCELERATION_CANTER", activities::kAccelerationCanter, nullptr},
    {"ACTIVITY_BEHAVIOUR_WORK", activities::kBehaviourWork, nullptr},
    {"ACTIVITY_TECHNIQUE_WORK", activities::kTechniqueWork, nullptr},
    {"ACTIVITY_ILL", activities::kIll, nullptr},
    {"ACTIVITY_INJURED", activities::kInjured, nullptr},
    {"ACTIVITY_PREGNANT", activities::kPregnant, nullptr},
    {"ACTIVITY_LAST", activities::kLast, "the highest activity"},
    {nullptr, 0,
     "The host's connections, logged in or not: app/HostConnections.h. The\n"
     "// arrays of network.bnd that hold an entry a connection have this many."},
    {"kConnectionSlots", hosting::kConnectionSlots, nullptr},
};

}  // namespace

std::string EngineCodeDeclarations() {
  std::string text =
      "// The numbers the engine and the scripts share, written by\n"
      "// \"zdtool engine-codes data/scripts/engine_codes.bnd\" from the engine's\n"
      "// definitions (each group names its header): change a number there, then\n"
      "// write this file again. game.bnd includes it.\n";
  char line[160];
  for (const EngineCode& code : kCodes) {
    if (code.name == nullptr) {
      // A blank line is placed before each heading to set it off.
      text += std::string("\n// ") + code.note + "\n";
      continue;
    }
    // Only the declaration goes through the 160-byte buffer; the note is appended as a string, so
    // a long note is never cut. For example, the rest entry becomes "var i32x ACTIVITY_REST = ",
    // then its value and ";".
    std::snprintf(line, sizeof line, "var i32x %s = %d;", code.name, code.value);
    text += line;
    if (code.note != nullptr) text += std::string("  // ") + code.note;
    text += "\n";
  }
  return text;
}

int ExportEngineCodes(const char* path) {
  const std::string text = EngineCodeDeclarations();
  // On failure, DumpFile::Save has already logged the reason.
  return DumpFile::Save(path, text) ? 0 : 3;
}
