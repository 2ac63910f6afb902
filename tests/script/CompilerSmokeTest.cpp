#include "tests/script/CompilerFixture.h"

namespace {

class CompilerSmokeTest : public CompilerFixture {};

TEST_F(CompilerSmokeTest, PrintsArithmetic) {
  ASSERT_TRUE(Compile(R"(
export func void Main() {
  var i32x a = 2;
  var f32x f;
  f = 1.5;
  FOO a + 3 * 4;
  FOO f + a;
  FOO "x" + "y";
}
)")) << report_;
  EXPECT_EQ(Run("Main"), "14\n3.500000\nxy\n");
  EXPECT_TRUE(faults_.empty());
}

}  // namespace
