// The captions: the column chosen by the user's language, the locale that
// names the language, Windows-1252 capitals, and the texts read from a
// caption database.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "database/Database.h"
#include "launcher/Cp1252Case.h"
#include "launcher/LanguageColumn.h"
#include "launcher/LauncherCaptions.h"
#include "tests/core/LogCapture.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/launcher/LauncherTestSupport.h"

namespace {

using namespace launchertest;

// Each id goes through CaptionColumnForLanguage. The cases expect only the low 10 bits to count,
// so 0x0C07 & 0x3FF and 0x0407 & 0x3FF both give 0x007 and read the same column, and 0xFC0C &
// 0x3FF gives 0x00C. Any language without a column of its own, including 0, reads English.
TEST(LanguageColumnTest, LanguagesPickTheirColumnAndEveryOtherReadsEnglish) {
  struct Case {
    uint32_t id;
    const char* column;
  } cases[] = {
      {0x0407, "Local_Strings.Deutsch"},   {0x0C07, "Local_Strings.Deutsch"},  // Germany, Austria
      {0x040A, "Local_Strings.Espagnol"},  {0x0C0A, "Local_Strings.Espagnol"},
      {0x040C, "Local_Strings.Fran\xE7" "ais"}, {0x080C, "Local_Strings.Fran\xE7" "ais"},  // France, Belgium
      {0x0410, "Local_Strings.Italien"},   {0x0413, "Local_Strings.Dutch"},
      {0x0813, "Local_Strings.Dutch"},     {0x0419, "Local_Strings.Russe"},
      {0x0409, "Local_Strings.English"},   {0x0809, "Local_Strings.English"},
      {0x041D, "Local_Strings.English"},   // Swedish
      {0x0416, "Local_Strings.English"},   // Portuguese
      {0x0000, "Local_Strings.English"},   // neutral
      {0x0C, "Local_Strings.Fran\xE7" "ais"},  // a bare primary language
      {0xFC0C, "Local_Strings.Fran\xE7" "ais"},  // only the low 10 bits count
      {0x040D, "Local_Strings.English"},   // Hebrew
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the id on any failure, because every case in the loop fails on the same
    // source line.
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(CaptionColumnForLanguage(c.id), c.column);
  }
}

// The cases expect a two-letter code to be matched without regard to case, followed by the end of
// the name or by '_', '-', '.' or '@'. So "fra_FR" and "french" give 0 because a third letter
// follows, "f" gives 0 for being too short, and "_FR" gives 0 because it starts with a separator.
TEST(LanguageColumnTest, LocaleNamesGiveTheirLanguage) {
  struct Case {
    const char* locale;
    uint32_t id;
  } cases[] = {
      {"fr_FR.UTF-8", 0x040C}, {"fr_BE", 0x040C}, {"fr", 0x040C}, {"FR_fr", 0x040C},
      {"de_AT@euro", 0x0407}, {"de-DE", 0x0407}, {"es_ES.ISO-8859-1", 0x040A}, {"it_IT", 0x0410},
      {"nl_NL.UTF-8", 0x0413}, {"ru_RU.KOI8-R", 0x0419}, {"en_GB.UTF-8", 0x0409}, {"sv_SE", 0x041D},
      {"C", 0}, {"C.UTF-8", 0}, {"POSIX", 0}, {"", 0}, {"xx_YY", 0}, {"fra_FR", 0}, {"f", 0},
      {"french", 0}, {"_FR", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id);
  }
  // A null name, as getenv returns for an unset variable, must give 0 and not be read.
  EXPECT_EQ(LanguageIdFromLocale(nullptr), 0u);
}

// Sets (or clears, for null) one environment variable while it lives.
struct EnvValue {
  std::string name;
  std::string saved;
  bool had;
  // It keeps whether the variable existed and its text, so the destructor can put back exactly the
  // earlier state. A null value unsets the variable instead of setting it empty, because the tests
  // treat unset and "" differently.
  EnvValue(const char* n, const char* value) : name(n) {
    const char* old = std::getenv(n);
    had = old != nullptr;
    if (had) saved = old;
    if (value != nullptr) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~EnvValue() {
    if (had) setenv(name.c_str(), saved.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// The cases expect LC_ALL, then LC_MESSAGES, then LANG, with an empty value skipped. So "", "",
// "it_IT" gives Italian. A non-empty LC_ALL decides even when it names no language, which gives 0.
TEST(LanguageColumnTest, TheUserLanguageIsTheFirstLocaleSetOfLcAllLcMessagesLang) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    uint32_t id;
  } cases[] = {
      {"de_DE", "fr_FR", "it_IT", 0x0407},
      {nullptr, "fr_FR", "it_IT", 0x040C},
      {"", "", "it_IT", 0x0410},
      {nullptr, nullptr, "nl_NL", 0x0413},
      {nullptr, nullptr, nullptr, 0},
      {"C", "fr_FR", "fr_FR", 0},  // a set LC_ALL decides, even "C"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
                                    << (c.lang ? c.lang : "-"));
    // The three guards are destroyed in reverse order at the end of each iteration, so no case
    // leaves its variables to the next case or to later tests.
    EnvValue all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(UserDefaultLanguageId(), c.id);
  }
}

// UpperCaseCp1252 rewrites the buffer in place, up to its NUL. The cases expect only letters to
// change, and an empty string to stay empty.
TEST(Cp1252CaseTest, LettersOfEveryLanguageGetTheirCapitals) {
  struct Case {
    const char* text;
    const char* upper;
  } cases[] = {
      {"jouer", "JOUER"},
      {"r\xE9installer \xE0 \xE7" "a", "R\xC9INSTALLER \xC0 \xC7" "A"},  // réinstaller à ça
      {"\xE4\xF6\xFC\xDF", "\xC4\xD6\xDC\xDF"},                           // äöüß: ß has no capital
      {"\xF1\xE1\xE9\xED\xF3\xFA", "\xD1\xC1\xC9\xCD\xD3\xDA"},
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},                           // š œ ž ÿ
      {"\xF7\xB5\xAA", "\xF7\xB5\xAA"},                                   // ÷ µ ª stay
      {"Igrat' 2 x", "IGRAT' 2 X"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    UpperCaseCp1252(text.data());
    EXPECT_EQ(text, c.upper);
  }
  // A null argument must return without touching memory. The cast gives the null the char* type
  // the call takes.
  UpperCaseCp1252(static_cast<char*>(nullptr));
}

TEST(LauncherCaptionsTest, TheSampleGivesEachLanguageItsCaptions) {
  struct Case {
    uint32_t language;
    const char* play;
    const char* install;
    const char* reinstall;
    const char* options;
    const char* quit;
  } cases[] = {
      {0x040C, "JOUER", "INSTALLER", "R\xC9INSTALLER", "OPTIONS", "QUITTER"},
      {0x0409, "PLAY", "INSTALL", "REINSTALL", "OPTIONS", "QUIT"},
      {0x041D, "PLAY", "INSTALL", "REINSTALL", "OPTIONS", "QUIT"},  // Swedish reads English
      {0x0407, "SPIELEN", "INSTALLIEREN", "NEU INSTALLIEREN", "OPTIONEN", "BEENDEN"},
      {0x040A, "JUGAR", "INSTALAR", "REINSTALAR", "OPCIONES", "SALIR"},
      {0x0419, "IGRAT'", "USTANOVIT'", "PEREUSTANOVIT'", "NASTROYKI", "VYKHOD"},
  };
  // The sample is loaded once for all cases. Each case reads into a fresh LauncherCaptions, so
  // texts from an earlier language cannot remain.
  Database db;
  ASSERT_TRUE(db.Load(SampleCaptions().c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    LauncherCaptions captions;
    // The column is derived from the language here, so the Swedish case checks the English
    // fallback all the way to the texts read.
    ReadLauncherCaptions(&db, CaptionColumnForLanguage(c.language), &captions);
    EXPECT_STREQ(captions.play, c.play);
    EXPECT_STREQ(captions.install, c.install);
    EXPECT_STREQ(captions.reinstall, c.reinstall);
    EXPECT_STREQ(captions.options, c.options);
    EXPECT_STREQ(captions.quit, c.quit);
  }
}

TEST(LauncherCaptionsTest, MissingTextsReadEmptyAndLongOnesAreCutToTheBuffer) {
  Database db;
  // The table has one column and rows keyed by number. The expectations tie row 1922 to play and
  // row 1924 to reinstall, and leave out 1923, which would be install.
  AddTestTable(db, "Local_Strings", 1, {{"English", COLUMN_STRING}});
  Table* strings = db.GetDatabaseTableByName("Local_Strings");
  const std::string longText(100, 'q');
  strings->GetColumn(1)->SetString(strings->AddRow(1922), longText.c_str());
  strings->GetColumn(1)->SetString(strings->AddRow(1924), "Stored as is");
  LauncherCaptions captions;
  ReadLauncherCaptions(&db, "Local_Strings.English", &captions);
  // The 100 lower-case letters come back as 63 capitals, so the play text is cut to 63 characters.
  // The reinstall text keeps its mixed case.
  EXPECT_EQ(std::string(captions.play), std::string(63, 'Q'));
  EXPECT_STREQ(captions.reinstall, "Stored as is");
  EXPECT_STREQ(captions.install, "");  // no row 1923
  EXPECT_STREQ(captions.options, "");
  // A column the table lacks, and no database at all.
  LauncherCaptions french;
  // A column the table lacks, and a null database, both leave every caption as an empty string
  // instead of failing.
  ReadLauncherCaptions(&db, "Local_Strings.Fran\xE7" "ais", &french);
  EXPECT_STREQ(french.play, "");
  LauncherCaptions none;
  ReadLauncherCaptions(nullptr, "Local_Strings.English", &none);
  EXPECT_STREQ(none.quit, "");
}

TEST(LauncherCaptionsTest, TheCommittedSampleIsTheGeneratorsOutput) {
  Scratch scratch;
  const std::string made = scratch / "Local.bdb";
  // The script writes into the scratch folder, and its output is then compared byte for byte with
  // the committed sample. Single quotes keep a space in either path from splitting the command.
  // The script's printing is discarded. The status is asserted so that a failed script stops the
  // test here.
  const std::string command = "python3 '" + SourceDir() + "/tools/scripts/make_launcher_db.py' '" + made + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(made), ReadFile(SampleCaptions()));
}

}  // namespace
