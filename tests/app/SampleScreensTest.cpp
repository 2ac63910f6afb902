// The sample game's screens as a player meets them, replayed headless: what
// the rules refuse is said with its reason, leaving a game only looked at
// asks nothing, the stable's and the season's lines page with nothing
// dropped, the week's budget lists every item it keeps (with last week's
// beside it) and its items add up to its totals, the results count every
// bet of the race, an information names its horse, the auction names its
// buyers and counts down the horses left, and the screens' pictures: the
// panel plate down to the window's foot, the plots with their axes and
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

using apptest::ProgramRun;
using apptest::Screenshot;

std::string ReplayFile(const char* name) { return apptest::SourceDir() + "/tests/app/replays/" + name; }

// The screens of a log: each from its "== [name]" header to the next one.
std::vector<std::string> Screens(const std::string& log, const std::string& name) {
  std::vector<std::string> screens;
  const std::string header = "== [" + name + "]";
  for (size_t at = log.find(header); at != std::string::npos; at = log.find(header, at + 1)) {
    const size_t end = log.find("\n== [", at + 1);
    screens.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return screens;
}

// The text of the log's line that starts with prefix, from after the prefix
// to the line's end; "" when there is none.
std::string LineAfter(const std::string& text, const std::string& prefix, size_t from = 0) {
  const size_t at = text.find(prefix, from);
  if (at == std::string::npos) return "";
  const size_t start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

// How often part stands in the text.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SampleScreensTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { apptest::CopySampleGame(folder_.path); }

  ProgramRun Play(const char* replay) const { return Run(apptest::ReplayArguments(ReplayFile(replay))); }
};

// Breeding with no mare, a second loan and the repayment of more than the
// treasury holds are refused, each with its reason on the screen drawn
// next; Enter and Right on the empty breeding list run no script into an
// error. The loan changed the game: leaving it asks first.
TEST_F(SampleScreensTest, ARefusalSaysWhy) {
  const ProgramRun r = Play("refusals.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.Has("names no row")) << r.output;
  for (const char* why : {"No mare to breed", "A loan is already running: repay it first"}) {
    EXPECT_TRUE(r.Has(std::string("Zandrel: refused: ") + why)) << why << "\n" << r.output;
    EXPECT_TRUE(r.Has(std::string("\n  ") + why + "\n")) << "not on the screen: " << why;
  }
  // The repayment: paid, or refused with what is left to pay.
  EXPECT_TRUE(r.Has("Zandrel: loan repaid") ||
              r.Has("Zandrel: refused: Not enough money to repay the loan: left to pay "))
      << r.output;
  EXPECT_TRUE(r.Has("Zandrel: loan of ")) << r.output;
  EXPECT_TRUE(r.Has("== [confirm] The game in progress is not saved")) << r.output;
}

// A game saved, then only looked at (plans, horses, season): it is left at
// once, with no question about unsaved play.
TEST_F(SampleScreensTest, LookingAtTheScreensLeavesNothingToSave) {
  const ProgramRun r = Play("look_only.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: Game saved")) << r.output;
  EXPECT_TRUE(r.Has("== [plans] Plans")) << r.output;
  EXPECT_TRUE(r.Has("== [season] Season")) << r.output;
  EXPECT_FALSE(r.Has("== [confirm]")) << r.output;
  EXPECT_TRUE(r.Has("ZandrelDestructor: Goodbye")) << r.output;
}

// Continue says why there is no game to continue: a save that is missing
// is no saved game; one that is cut short or empty cannot be read, and is
// left as it was.
TEST_F(SampleScreensTest, ASaveThatCannotBeReadIsNotCalledMissingAndIsKept) {
  const std::string save = folder_ / "game/Save.bdb";
  const std::string whole = apptest::ReadFile(folder_ / "game/NewGame.bdb");
  ASSERT_GT(whole.size(), 64u);
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    const char* said;
  };
  const Case cases[] = {
      {"missing", false, "", "No saved game"},
      {"empty", true, "", "The saved game cannot be read; the file is kept"},
      {"cut short", true, whole.substr(0, whole.size() / 2), "The saved game cannot be read; the file is kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(save);
    if (c.present) apptest::WriteFile(save, c.bytes);
    const ProgramRun r = Play("continue_damaged.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.Has("\n  " + std::string(c.said) + "\n")) << r.output;
    EXPECT_FALSE(r.Has("game continued")) << r.output;
    EXPECT_EQ(std::filesystem::exists(save), c.present);
    if (c.present) {
      EXPECT_TRUE(apptest::ReadFile(save) == c.bytes) << "the save changed";
    }
  }
}

// The options in French name the system's default sound output in French.
TEST_F(SampleScreensTest, TheDefaultSoundOutputIsNamedInThePlayersLanguage) {
  const ProgramRun r = Play("options_french.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> options = Screens(r.output, "options");
  ASSERT_GE(options.size(), 2u) << r.output;
  EXPECT_NE(options[0].find("  [S] Sound: Default output\n"), std::string::npos) << options[0];
  EXPECT_NE(options[1].find("  [S] Son: Sortie par d"), std::string::npos) << options[1];
  EXPECT_EQ(options[1].find("Default output"), std::string::npos) << options[1];
}

// The amounts of a budget side's line: "In: loan 50000 $ (0 $), bets ...";
// this week's and last week's sums.
void SideSums(const std::string& items, int64_t* thisWeek, int64_t* lastWeek) {
  *thisWeek = *lastWeek = 0;
  std::istringstream in(items);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t dollar = item.find(" $");
    if (dollar == std::string::npos) continue;
    const size_t number = item.rfind(' ', dollar - 1);
    *thisWeek += std::atoll(item.c_str() + number + 1);
    const size_t last = item.find('(');
    if (last != std::string::npos) *lastWeek += std::atoll(item.c_str() + last + 1);
  }
}

// A balance as the budget writes it, "+ 10 $   - 5 $   = 5 $", each sign
// written once before its amount ("- 3 $" for an income below 0); false
// when the text is not one.
bool Balance(const std::string& text, int64_t* income, int64_t* spending, int64_t* balance) {
  char in = 0, out = 0;
  long a = 0, b = 0, c = 0;
  if (std::sscanf(text.c_str(), " %c %ld $   %c %ld $   = %ld $", &in, &a, &out, &b, &c) != 5) return false;
  if ((in != '+' && in != '-') || (out != '+' && out != '-') || a < 0 || b < 0) return false;
  *income = in == '-' ? -a : a;
  *spending = out == '-' ? b : -b;
  *balance = c;
  return true;
}

// A stable screen's budget: its totals are the sums of its items, this
// week's and last week's.
void ExpectBudgetAddsUp(const std::string& stable) {
  SCOPED_TRACE(stable);
  const size_t budget = stable.find("Budget of the week:\n");
  ASSERT_NE(budget, std::string::npos);
  int64_t income = 0, spending = 0, balance = 0;
  ASSERT_TRUE(Balance(LineAfter(stable, "Budget of the week:\n", budget), &income, &spending, &balance));
  EXPECT_EQ(balance, income - spending);
  // The side lines with their continuations (lines indented further).
  const auto side = [&](const std::string& title) {
    const size_t at = stable.find("\n    " + title + ":", budget);
    if (at == std::string::npos) return std::string();
    std::string text;
    size_t line = at + 1;
    do {
      const size_t end = stable.find('\n', line);
      text += stable.substr(line, end - line) + ",";
      line = end + 1;
    } while (stable.compare(line, 6, "      ") == 0);
    return text;
  };
  const std::string in = side("In"), out = side("Out");
  ASSERT_FALSE(in.empty());
  ASSERT_FALSE(out.empty());
  int64_t inNow = 0, inLast = 0, outNow = 0, outLast = 0;
  SideSums(in, &inNow, &inLast);
  SideSums(out, &outNow, &outLast);
  EXPECT_EQ(inNow, income);
  EXPECT_EQ(outNow, spending);
  const std::string last = LineAfter(stable, "    Last week: ");
  if (!last.empty()) {
    int64_t lastIncome = 0, lastSpending = 0, lastBalance = 0;
    ASSERT_TRUE(Balance(last, &lastIncome, &lastSpending, &lastBalance)) << last;
    EXPECT_EQ(inLast, lastIncome);
    EXPECT_EQ(outLast, lastSpending);
  }
}

// Eight horses bought, one put up for sale, two bets on race 1 (the
// meeting's and the bets screen's), the race watched, a save, the week's
// end: the stable lists every horse over its pages, its budget adds up with
// last week's beside it (the purchases, the sale, the bets), the results
// count both bets, the information names the horse put up for sale, the
// season lists every horse and its plots have axes and values.
TEST_F(SampleScreensTest, TheStableAndTheSeasonPageAndTheMoneyAddsUp) {
  const ProgramRun r = Play("stable_pages.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string& log = r.output;
  const std::vector<std::string> purchases = apptest::HorsesBought(log);
  const std::set<std::string> bought(purchases.begin(), purchases.end());
  ASSERT_EQ(bought.size(), 8u) << log;
  // The market's line of the horse put up for sale: "Zandrel: NAME sale 2".
  const size_t sale = log.find(" sale 2\n");
  ASSERT_NE(sale, std::string::npos) << log;
  const size_t named = log.rfind("Zandrel: ", sale) + 9;
  const std::string forSale = log.substr(named, sale - named);
  ASSERT_EQ(bought.count(forSale), 1u) << forSale << "\n" << log;

  // The refusal on the bets screen, then both bets counted by the results.
  EXPECT_TRUE(log.find("Zandrel: refused: Pick the runners of the bet first") != std::string::npos) << log;
  const std::string bets = LineAfter(log, "  Bets: ");
  ASSERT_EQ(bets.rfind("2000 $ -> ", 0), 0u) << log;
  const int64_t won = std::atoll(bets.c_str() + 10);

  // The save after the race: the stakes and their return are on the bets
  // line, none on the race fees.
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_GainPari", ROW_KEY, 1), won - 2000);
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), 0);

  // Every stable screen's budget adds up; after the week's end, last week's
  // lines are there with the purchases, the bets and the sale.
  const std::vector<std::string> stables = Screens(log, "stable");
  ASSERT_FALSE(stables.empty());
  for (const std::string& stable : stables)
    if (stable.find("Budget of the week:") != std::string::npos) ExpectBudgetAddsUp(stable);
  const size_t weekEnd = log.find("Zandrel: week 1, treasury ");
  ASSERT_NE(weekEnd, std::string::npos) << log;
  const std::string after = log.substr(weekEnd);
  const std::string first = Screens(after, "stable").at(0);
  EXPECT_NE(first.find("    Last week: "), std::string::npos) << first;
  EXPECT_NE(first.find("bets 0 $ (" + std::to_string(won - 2000) + " $)"), std::string::npos) << first;
  EXPECT_NE(first.find("purchases 0 $ ("), std::string::npos) << first;

  // The information of the sale (sold or not) names the horse, and a sale
  // the price it booked on the horse sales line.
  const std::string soldAt = "  A horse was sold: " + forSale + " (price ";
  EXPECT_TRUE(after.find(soldAt) != std::string::npos ||
              after.find("  A horse found no buyer: " + forSale) != std::string::npos)
      << after;
  const bool sold = after.find("  A horse was sold: ") != std::string::npos;
  if (sold) {
    EXPECT_NE(first.find("horse sales 0 $ ("), std::string::npos) << first;
    const size_t price = first.find(soldAt);
    ASSERT_NE(price, std::string::npos) << first;
    EXPECT_NE(first.find("horse sales 0 $ (" + std::to_string(std::atoll(first.c_str() + price + soldAt.size())) + " $)"),
              std::string::npos)
        << first;
  }

  // The stable's pages after the week's end: every horse still owned, on
  // one page or the next, and the page lines.
  std::string pages;
  for (const std::string& stable : Screens(after, "stable")) pages += stable;
  for (const std::string& name : bought) {
    if (sold && name == forSale) continue;
    EXPECT_NE(pages.find("\n    " + name + ", "), std::string::npos) << name << "\n" << pages;
  }
  if (pages.find("  Page 1 / ") != std::string::npos) {
    EXPECT_NE(pages.find("  Page 2 / "), std::string::npos) << pages;
  }
  EXPECT_EQ(log.find("Zandrel: off the screen ["), std::string::npos) << log;

  // The season: every horse, and each plot's values beside it.
  std::string season;
  for (const std::string& s : Screens(after, "season")) season += s;
  ASSERT_FALSE(season.empty()) << log;
  for (const std::string& name : bought) {
    if (sold && name == forSale) continue;
    EXPECT_NE(season.find(" " + name + ": last place "), std::string::npos) << name << "\n" << season;
  }
  EXPECT_NE(season.find("   weeks 1-"), std::string::npos) << season;

  // The pictures: the season's treasury plot has its left axis in the
  // band's gold down its left edge; the stable's panel plate is one colour
  // from the top of the window to its foot.
  Screenshot stable, plots;
  ASSERT_TRUE(stable.Load(folder_ / "Screenshot0.tga"));
  ASSERT_TRUE(plots.Load(folder_ / "Screenshot1.tga"));
  if (std::filesystem::exists(folder_ / "menus/Panel.msh")) {
    int32_t axis[3];
    EXPECT_GT(plots.NotLike(502, 70, 508, 210, 495, 100, axis), 100) << "no axis on the treasury's plot";
    EXPECT_GT(axis[0], axis[2]) << "the axis is not in the band's gold";
    int32_t top[3], foot[3];
    stable.Rgb(760, 300, top);
    stable.Rgb(760, 570, foot);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(foot[k], top[k]) << "the panel plate changes colour, channel " << k;
  }
}

// A meeting screen's race as shown: its lines from "  Race N:" on (the
// name, the details, the tip and every runner with its odds and jockey),
// the chosen runner's mark left out; its race row in *row.
std::string ShownRace(const std::string& screen, int32_t* row) {
  const size_t at = screen.find("\n  Race ");
  if (at == std::string::npos) return "";
  *row = std::atoi(screen.c_str() + at + 8);
  std::string shown;
  for (size_t line = at + 1; line < screen.size() && screen.compare(line, 2, "  ") == 0;) {
    const size_t end = std::min(screen.find('\n', line), screen.size());
    std::string text = screen.substr(line, end - line);
    if (text.rfind("  > ", 0) == 0) text.replace(0, 4, "    ");
    shown += text + "\n";
    line = end + 1;
  }
  return shown;
}

// The meeting browsed up and down, through the races of the week and after
// leaving it: each race is priced once, when the meeting is made, and shows
// the same tip and the same odds for every runner each time it is shown.
TEST_F(SampleScreensTest, ARaceShowsTheOddsAndTipItWasPricedWith) {
  const ProgramRun r = Play("meeting_odds.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<int32_t, std::string> first;
  std::map<int32_t, int32_t> shown;
  for (const std::string& screen : Screens(r.output, "meeting")) {
    int32_t row = 0;
    const std::string race = ShownRace(screen, &row);
    ASSERT_FALSE(race.empty()) << screen;
    ASSERT_NE(race.find("\n  Tip: "), std::string::npos) << race;
    if (shown[row]++ == 0) first[row] = race;
    EXPECT_EQ(race, first[row]) << "race " << row << " shown for the " << shown[row] << "th time";
  }
  ASSERT_GE(shown.size(), 4u) << r.output;
  int32_t again = 0;
  for (const auto& [row, times] : shown) {
    again += times >= 2 ? 1 : 0;
    EXPECT_EQ(Count(r.output, "Zandrel: priced race " + std::to_string(row) + "\n"), 1u) << "race " << row;
  }
  EXPECT_GE(again, 3) << r.output;
}

// The stable's news of a new game two weeks on, paged to the end: each
// ranking's news names the ranking (of horses, jockeys or stables) and the
// place taken, and the name it gives is one of what that ranking ranks.
TEST_F(SampleScreensTest, RankingNewsNameWhatIsRankedAndItsPlace) {
  const ProgramRun r = Play("ranking_news.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: Game saved")) << r.output;
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  const auto names = [&](const char* table, const char* path) {
    std::set<std::string> out;
    TableBase* t = saved.GetTableByName(table);
    for (int32_t i = 0; t != nullptr && i < t->GetNumRows(); ++i)
      if (const char* n = saved.GetStringData(path, ROW_INDEX, i)) out.insert(n);
    return out;
  };
  const struct {
    const char* ranking;
    std::set<std::string> names;
  } kinds[] = {{"Horse rankings", names("Chevaux", "Chevaux.Nom")},
               {"Jockey rankings", names("Jockeys", "Jockeys.Nom")},
               {"Stable rankings", names("Ecurie", "Ecurie.Nom")}};
  std::set<std::string> lines;
  for (const std::string& screen : Screens(r.output, "stable")) {
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);)
      if (line.find(" rankings") != std::string::npos) lines.insert(line);
  }
  std::map<std::string, int32_t> seen;
  for (const std::string& line : lines) {
    bool known = false;
    for (const auto& k : kinds) {
      const std::string head = std::string("    ") + k.ranking + ", place ";
      if (line.rfind(head, 0) != 0) continue;
      known = true;
      const int32_t place = std::atoi(line.c_str() + head.size());
      EXPECT_TRUE(place >= 1 && place <= 10) << line;
      const size_t colon = line.find(": ", head.size());
      ASSERT_NE(colon, std::string::npos) << line;
      EXPECT_EQ(k.names.count(line.substr(colon + 2)), 1u) << "not of the " << k.ranking << ": " << line;
      ++seen[k.ranking];
    }
    EXPECT_TRUE(known) << "a ranking's news that names no ranking and place: " << line;
  }
  EXPECT_GT(seen["Jockey rankings"], 0) << r.output;
  EXPECT_GT(seen["Stable rankings"], 0) << r.output;
}

}  // namespace
