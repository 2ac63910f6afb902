// Every text the game shows exists in the sample settings in every language:
// the keys the sample scripts name (T (n) and Formatted (n)), the keys the game
// server and the race world use, and the keys the new-game database holds in
// its text-key columns, each a row with a text in both languages of the
// sample string tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "game/TextKeys.h"
#include "tests/app/AppTestSupport.h"

namespace {

const char* const kLanguages[] = {"Francais", "English"};

// The keys a script source names with a call of name and a number.
void ScriptKeys(const std::string& source, const char* name, std::set<int32_t>& keys) {
  const std::regex call(std::string("\\b") + name + "\\((\\d+)\\)");
  for (std::sregex_iterator i(source.begin(), source.end(), call), end; i != end; ++i)
    keys.insert(std::stoi((*i)[1].str()));
}

void AddRanges(const TextKeyRange* ranges, size_t n, std::set<int32_t>& keys) {
  for (size_t i = 0; i < n; ++i)
    for (int32_t k = ranges[i].first; k <= ranges[i].last; ++k) keys.insert(k);
}

// The keys of the set that have no row, or an empty text in a language.
std::string Missing(Database& local, const char* table, const std::set<int32_t>& keys) {
  std::string missing;
  TableBase* t = local.GetTableByName(table);
  if (t == nullptr) return std::string("no table ") + table;
  for (int32_t key : keys)
    for (const char* language : kLanguages) {
      const std::string path = std::string(table) + "." + language;
      const char* text = t->IsKey(key) ? local.GetStringData(path.c_str(), ROW_KEY, key) : nullptr;
      if (text == nullptr || *text == 0) missing += " " + std::to_string(key) + " (" + language + ")";
    }
  return missing;
}

TEST(SampleTextsTest, EveryKeyTheGameUsesHasATextInBothLanguages) {
  const std::string data = apptest::SourceDir() + "/data";
  std::set<int32_t> local, formatted;
  int32_t scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data + "/scripts")) {
    if (entry.path().extension() != ".bnd") continue;
    // Keys named in comments are examples, not texts the game shows.
    const std::string source = std::regex_replace(apptest::ReadFile(entry.path().string()), std::regex("//[^\n]*"), "");
    ScriptKeys(source, "T", local);
    ScriptKeys(source, "Formatted", formatted);
    ++scripts;
  }
  ASSERT_GT(scripts, 0);
  ASSERT_GT(local.size(), 50u) << "the sample scripts name fewer texts than they show";
  AddRanges(kLocalTextKeys, std::size(kLocalTextKeys), local);
  AddRanges(kFormattedTextKeys, std::size(kFormattedTextKeys), formatted);

  Database game;
  ASSERT_TRUE(game.Load((data + "/game/NewGame.bdb").c_str()));
  for (const TextKeyColumn& column : kTextKeyColumns) {
    const std::string path = column.path;
    TableBase* t = game.GetTableByName(path.substr(0, path.find('.')).c_str());
    ASSERT_NE(t, nullptr) << path;
    for (int32_t row = 0; row < t->GetNumRows(); ++row) {
      const int32_t key = game.GetIntData(column.path, ROW_INDEX, row);
      if (key != 0) (column.formatted ? formatted : local).insert(key);
    }
  }

  Database settings;
  ASSERT_TRUE(settings.Load((data + "/Database/Local.bdb").c_str()));
  EXPECT_EQ(Missing(settings, "Local_Strings", local), "") << "local strings missing";
  EXPECT_EQ(Missing(settings, "Formated_Strings", formatted), "") << "formatted strings missing";
}

}  // namespace
