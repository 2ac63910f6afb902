// The sample courses are checked in: they must be what their generator makes.
#include <cstdlib>

#include "tests/core/ScratchDir.h"
#include "tests/game/GameServerFixture.h"

// The generator runs into a scratch folder, and each of the three course files it writes must
// match its checked-in copy byte for byte.
TEST(CourseDataTest, SampleCoursesAreWhatTheGeneratorMakes) {
  ScratchDir folder;
  const std::string command =
      "python3 '" + SourceRoot() + "/tools/scripts/make_course_splines.py' '" + folder.path + "' > /dev/null";
  // A nonzero exit status stops the test before any comparison, and the failure message shows the
  // command.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"piste_gazon.msh", "piste_sable.msh", "piste_cendree.msh"}) {
    const std::string made = ReadWholeFile(folder / name);
    // A run that wrote nothing cannot pass against an empty checked-in file.
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == ReadWholeFile(SourceRoot() + "/data/msh/hippo/splines/" + name))
        << name << " is stale: run tools/scripts/make_course_splines.py";
  }
}
