// Rows added to the three message tables.
#include "game/GameMessages.h"
#include "tests/game/StableFixture.h"

namespace {

// Checks that AddInformation, AddNews and AddAnnonce each append a row holding the given kind and
// text key and return its row index, or -1 when the server is unbound.
class GameMessagesTest : public StableFixture {};

TEST_F(GameMessagesTest, EachAddsARowWithKindAndText) {
  EmptyStable();
  Add("Informations", 5, {{"eType", 1}, {"fkIDformated_Text", 99}});
  const int32_t info = AddInformation(server(), kInfoStable, 138);
  ASSERT_EQ(info, 1);  // after the existing row
  const int32_t key = table("Informations").RowToKey(info);
  EXPECT_EQ(Int("Informations", key, "eType"), 3);
  EXPECT_EQ(Int("Informations", key, "fkIDformated_Text"), 138);
  EXPECT_EQ(Int("Informations", key, "bToutNeuf"), 0);
  EXPECT_EQ(Int("Informations", key, "fkIDCheval"), 0);
  EXPECT_EQ(Text("Informations", key, "DataString1"), "");

  // News holds no row here, so the indices run 0 then 1; News() shows each row as its text key and
  // kind, in row order.
  EXPECT_EQ(AddNews(server(), 0, 176), 0);
  EXPECT_EQ(AddNews(server(), 1, 175), 1);
  EXPECT_EQ(News(), (std::vector<std::string>{"176:0:", "175:1:"}));
  EXPECT_EQ(AddAnnonce(server(), 3, 145), 0);
  EXPECT_EQ(Int("Annonces", table("Annonces").RowToKey(0), "eType"), 3);
  EXPECT_EQ(Int("Annonces", table("Annonces").RowToKey(0), "fkIDformated_Text"), 145);
}

TEST_F(GameMessagesTest, NothingWithoutABinding) {
  AppRig bare;
  // This AppRig never ran Create_C_Joins, so the three calls reach no table.
  EXPECT_EQ(AddInformation(*bare.server, 0, 1), -1);
  EXPECT_EQ(AddNews(*bare.server, 0, 1), -1);
  EXPECT_EQ(AddAnnonce(*bare.server, 0, 1), -1);
}

}  // namespace
