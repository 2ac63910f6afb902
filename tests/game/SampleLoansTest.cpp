// The bank's loans of the sample game databases are loans a player would
// take: "Duree" counts years (the week simulation repays a loan over 52 x
// "Duree" weeks), and what is repaid in all stays near what is lent.
#include <gtest/gtest.h>

#include <string>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "tests/core/TestPaths.h"

namespace {

TEST(SampleLoansTest, LoansRunForYearsAndCostAFractionOfTheirAmount) {
  for (const char* file : {"Game.bdb", "NewGame.bdb"}) {
    SCOPED_TRACE(file);
    Database game;
    ASSERT_TRUE(game.Load((zdtest::SourceDir() + "/data/game/" + file).c_str()));
    TableBase* loans = game.GetTableByName("Emprunt");
    ASSERT_NE(loans, nullptr);
    // A few to choose from.
    EXPECT_GE(loans->GetNumRows(), 3);
    for (int32_t i = 0; i < loans->GetNumRows(); ++i) {
      const int64_t amount = game.GetIntData("Emprunt.Valeur", ROW_INDEX, i);
      const int64_t years = game.GetIntData("Emprunt.Duree", ROW_INDEX, i);
      const int64_t weekly = game.GetIntData("Emprunt.Remb_Hebdo", ROW_INDEX, i);
      SCOPED_TRACE(amount);
      EXPECT_GT(amount, 0);
      EXPECT_GE(years, 1);
      EXPECT_LE(years, 10);
      const int64_t repaid = 52 * years * weekly;
      EXPECT_GT(repaid, amount);
      EXPECT_LE(repaid, amount * 3 / 2);
    }
  }
}

}  // namespace
