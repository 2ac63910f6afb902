/*
 * Checks the script natives that read and write a Schell's variables. Each test gets a fresh
 * Schell and a harness that declares the four native names, and RegisterShellNatives then binds
 * them to that Schell. Tests call the natives by name through the harness and inspect the Schell's
 * slots directly to count the variables held.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Schell.h"
#include "script/ShellNatives.h"
#include "NativeHarness.h"
#include "ValuePoolFixture.h"

namespace {

class ShellNativesTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    // A fresh shell for each test, so variables set by one test never reach another.
    shell_ = std::make_unique<Schell>(128);
    natives_.Declare({"StringReplace", "SetEnvironmentVariable", "DeleteEnvironmentVariable",
                      "EvalFormatedString"});
    // Registration comes after Declare, so the natives have declared names to bind to.
    RegisterShellNatives(natives_.Vm(), *shell_);
  }
  void TearDown() override {
    // The shell goes before the fixture's own teardown, the reverse of SetUp's order.
    shell_.reset();
    ValuePoolFixture::TearDown();
  }

  // The size is the room the script offers for the result, terminator included: "0123456789" with
  // 5 gives "0123", and a size of zero or below gives the empty text.
  std::string Eval(const char* text, int32_t size) {
    return natives_.CallText("EvalFormatedString", {TextValue(text), IntValue(size)});
  }

  std::unique_ptr<Schell> shell_;
  NativeHarness natives_;
};

TEST_F(ShellNativesTest, VariablesExpandInTexts) {
  EXPECT_EQ(natives_.CallInt("SetEnvironmentVariable", {TextValue("NAME"), TextValue("Bob")}), 0);
  EXPECT_EQ(Eval("Hello $name!", 256), "Hello Bob!");
  // A name with no variable stays in the text as written, dollar sign and all.
  EXPECT_EQ(Eval("$nobody here", 256), "$nobody here");
  EXPECT_EQ(Eval("0123456789", 5), "0123");
  EXPECT_EQ(Eval("Hello $name!", 0), "");
  EXPECT_EQ(Eval("Hello $name!", -4), "");
  // The same variable in another case: one variable, the second value.
  natives_.Call("SetEnvironmentVariable", {TextValue("name"), TextValue("Alice")});
  int named = 0;
  // Counting the non-null slots shows the lower-case set reused the upper-case variable instead of
  // adding a second one.
  for (int i = 0; i < shell_->VariableCount(); ++i) named += shell_->Slot(i) != nullptr;
  EXPECT_EQ(named, 1);
  EXPECT_EQ(Eval("$NAME", 256), "Alice");
  // A null name or value is the empty text.
  natives_.Call("SetEnvironmentVariable", {TextValue("EMPTY"), ScriptValue()});
  EXPECT_EQ(Eval("[$empty]", 256), "[]");
  EXPECT_EQ(natives_.CallInt("DeleteEnvironmentVariable", {TextValue("Name")}), 0);
  // Deleting a variable that is already gone still returns 0.
  EXPECT_EQ(natives_.CallInt("DeleteEnvironmentVariable", {TextValue("Name")}), 0);
  EXPECT_EQ(Eval("$NAME", 256), "$NAME");
  // Never more than 2048 bytes, whatever size the script asks for.
  std::string big(5000, 'z');
  natives_.Call("SetEnvironmentVariable", {TextValue("BIG"), TextValue(big.c_str())});
  // The requested size of 1 << 30 is ignored past kEvalFormatedMax, so the 5000 bytes come back as
  // kEvalFormatedMax - 1 characters.
  EXPECT_EQ(Eval("$BIG", 1 << 30).size(), static_cast<size_t>(kEvalFormatedMax - 1));
}

TEST_F(ShellNativesTest, StringReplaceChangesTheFirstOccurrence) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"aab", "ab", "X", "aX"},
      {"aab", "zz", "X", "aab"},
      {"aab", "", "X", "aab"},
      {"a-b-c", "-", "+", "a+b-c"},
      {"abc", "abc", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(natives_.CallText("StringReplace", {TextValue(c.text), TextValue(c.search), TextValue(c.replacement)}),
              c.expected)
        << c.text;
  // A null text argument gives the empty result.
  EXPECT_EQ(natives_.CallText("StringReplace", {ScriptValue(), TextValue("a"), TextValue("b")}), "");
  std::string longText(2000, 'q');
  // Replacing the first q by rr would give 2001 characters; the result comes back cut to
  // kStringReplaceMax.
  EXPECT_EQ(natives_.CallText("StringReplace", {TextValue(longText.c_str()), TextValue("q"), TextValue("rr")}).size(),
            static_cast<size_t>(kStringReplaceMax));
}

}  // namespace
