/*
 * Checks the script lexer from outside, mostly through the Lex helper, which opens an in-memory
 * source with OpenText and then calls NextToken until the end-of-file token or a failure. For each
 * token it records the kind, the text, and the line and column where the token starts. Most tests
 * compare those lists with tables of expected tokens. Several also lex a CR LF twin built by
 * WithCrLf, to show that a carriage return before a line feed changes neither tokens nor
 * positions. LogCollector captures the notes the lexer logs, so a test can require a note or its
 * absence. Other tests cover the token's growing text buffer, the name hash that the symbol and
 * type tables look up by, counting on very long inputs, files that end near page edges, and every
 * prefix of a rich source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "script/ScriptArena.h"
#include "script/ScriptHash.h"
#include "script/ScriptLexer.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptToken.h"
#include "script/ScriptType.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

// One lexed token as the tests compare it: its kind and the text the lexer produced. For strings
// that text is the decoded body without quotes, while char constants keep their quotes and
// escapes, as the tables below show.
struct Tok {
  int32_t kind;
  std::string text;
  bool operator==(const Tok& o) const { return kind == o.kind && text == o.text; }
};

// Lets gtest print a mismatching Tok as {kind, "text"}, so a failed EXPECT_EQ on token vectors
// shows which kinds and texts differ.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.kind << ", \"" << t.text << "\"}"; }

// What Lex gathers. tokens and starts grow in step, one line/column pair per token. ok turns
// false, with error holding the lexer's message, when opening or a NextToken call fails; the
// tokens read before the failure are kept.
struct LexResult {
  std::vector<Tok> tokens;  // up to and without the end-of-file token
  // Line and column where each token begins, both counted from 1, as the position test below
  // shows.
  std::vector<std::pair<uint32_t, uint32_t>> starts;
  bool ok = true;
  std::string error;
};

// Lexes a whole in-memory source under file index 0 and the name snippet.bnd, which is why the
// empty-source error reads 'snippet.bnd is an empty file'. Comments and directives are stored like
// any other token, because nothing here filters them.
LexResult Lex(const std::string& source) {
  LexResult r;
  ScriptLexer lexer;
  ScriptToken token;
  if (!lexer.OpenText(0, "snippet.bnd", source.data(), source.size())) {
    r.ok = false;
    r.error = lexer.ErrorText();
    return r;
  }
  // The guard caps the loop at 10000 tokens, so a lexer that never reports end of file fails the
  // test through ADD_FAILURE instead of hanging.
  for (int guard = 0; guard < 10000; ++guard) {
    if (!lexer.NextToken(token)) {
      r.ok = false;
      r.error = lexer.ErrorText();
      // A failing NextToken must still leave an end-of-file token behind, so a caller that loops
      // until TOK_EOF also stops on errors.
      EXPECT_EQ(token.Kind(), TOK_EOF);
      return r;
    }
    // Success with TOK_EOF is the normal end; returning before the push keeps the end-of-file
    // token out of the list.
    if (token.Kind() == TOK_EOF) return r;
    r.tokens.push_back({token.Kind(), token.Text()});
    r.starts.emplace_back(token.Line(), token.Column());
  }
  ADD_FAILURE() << "no end of file";
  return r;
}

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". A source without line
// feeds comes back unchanged, so the lone '\r' in the fatal case "a\rb" stays lone.
std::string WithCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Collects what reaches the log while it lives.
class LogCollector {
public:
  // Turns on every log bit and routes each line of debug output to Observe, with no log sink set.
  // The collector must exist before the lexing whose notes it should catch.
  LogCollector() {
    SetLogSink(nullptr);
    SetLogMask(0xFFFFFFFFu);
    SetDebugOutputObserver(&LogCollector::Observe, this);
  }
  // Detaches the observer first, so no output reaches this object once it is gone, then sets the
  // mask back to 0.
  ~LogCollector() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(0);
  }
  // Every observed line, appended in arrival order. Each line arrives with its own line feed, as
  // the expected "Unknown Error\n" shows.
  std::string text;

private:
  // Static so it can be registered as a plain function pointer; the this pointer given in the
  // constructor comes back as self.
  static void Observe(const char* line, void* self) { static_cast<LogCollector*>(self)->text += line; }
};

// A source and the full token list it must lex to, with no error and without the end-of-file
// token.
struct Case {
  const char* source;
  std::vector<Tok> tokens;
};

// Longest match decides the operators: "x<<=y" gives '<<' then '=' because there is no
// three-character token, and "===" gives '==' then '='. '2e3' is real, but '2E3' is the integer 2
// followed by the name E3, while '1.5E+10' takes upper case after a point. "a..b" yields '..',
// "a.5" style dots before digits start a real. Keywords are case sensitive ('Var' is a name), FOO
// is one of them, and 'variable' and 'iff' stay plain names.
const Case kCases[] = {
    {"a!=b", {{TOK_IDENTIFIER, "a"}, {TOK_NOT_EQUAL, "!="}, {TOK_IDENTIFIER, "b"}}},
    {"a! =b", {{TOK_IDENTIFIER, "a"}, {TOK_NOT, "!"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "b"}}},
    {"x<<=y", {{TOK_IDENTIFIER, "x"}, {TOK_SHIFT_LEFT, "<<"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "y"}}},
    {"x>>=y", {{TOK_IDENTIFIER, "x"}, {TOK_SHIFT_RIGHT, ">>"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "y"}}},
    {"< <= > >= == = != ! && & || |\n",
     {{TOK_LESS, "<"}, {TOK_LESS_EQUAL, "<="}, {TOK_GREATER, ">"}, {TOK_GREATER_EQUAL, ">="},
      {TOK_EQUAL, "=="}, {TOK_ASSIGN, "="}, {TOK_NOT_EQUAL, "!="}, {TOK_NOT, "!"},
      {TOK_LOGICAL_AND, "&&"}, {TOK_BIT_AND, "&"}, {TOK_LOGICAL_OR, "||"}, {TOK_BIT_OR, "|"}}},
    {"()[]{}*+,:;%~^-/.",
     {{TOK_LPAREN, "("}, {TOK_RPAREN, ")"}, {TOK_LBRACKET, "["}, {TOK_RBRACKET, "]"}, {TOK_LBRACE, "{"},
      {TOK_RBRACE, "}"}, {TOK_STAR, "*"}, {TOK_PLUS, "+"}, {TOK_COMMA, ","}, {TOK_COLON, ":"},
      {TOK_SEMICOLON, ";"}, {TOK_PERCENT, "%"}, {TOK_TILDE, "~"}, {TOK_CARET, "^"}, {TOK_MINUS, "-"},
      {TOK_SLASH, "/"}, {TOK_DOT, "."}}},
    {"===", {{TOK_EQUAL, "=="}, {TOK_ASSIGN, "="}}},
    {"a..b", {{TOK_IDENTIFIER, "a"}, {TOK_DOT_DOT, ".."}, {TOK_IDENTIFIER, "b"}}},
    {"a.b", {{TOK_IDENTIFIER, "a"}, {TOK_DOT, "."}, {TOK_IDENTIFIER, "b"}}},
    {"(..)", {{TOK_LPAREN, "("}, {TOK_DOT_DOT, ".."}, {TOK_RPAREN, ")"}}},
    // Numbers.
    {"12 1.5 2e3 1.5e-3 1. 0", {{TOK_INTEGER, "12"}, {TOK_REAL, "1.5"}, {TOK_REAL, "2e3"},
                               {TOK_REAL, "1.5e-3"}, {TOK_REAL, "1."}, {TOK_INTEGER, "0"}}},
    {"1.5E+10;", {{TOK_REAL, "1.5E+10"}, {TOK_SEMICOLON, ";"}}},
    {"2e-3 4e+1", {{TOK_REAL, "2e-3"}, {TOK_REAL, "4e+1"}}},
    {"2E3", {{TOK_INTEGER, "2"}, {TOK_IDENTIFIER, "E3"}}},
    {"7x", {{TOK_INTEGER, "7"}, {TOK_IDENTIFIER, "x"}}},
    {"3-1", {{TOK_INTEGER, "3"}, {TOK_MINUS, "-"}, {TOK_INTEGER, "1"}}},
    {".5+.25e1", {{TOK_REAL, ".5"}, {TOK_PLUS, "+"}, {TOK_REAL, ".25e1"}}},
    {"a[1].b", {{TOK_IDENTIFIER, "a"}, {TOK_LBRACKET, "["}, {TOK_INTEGER, "1"}, {TOK_RBRACKET, "]"},
                {TOK_DOT, "."}, {TOK_IDENTIFIER, "b"}}},
    // Identifiers and keywords.
    {"_x9 $abc $var var Var FOO foo",
     {{TOK_IDENTIFIER, "_x9"}, {TOK_IDENTIFIER, "$abc"}, {TOK_IDENTIFIER, "$var"}, {TOK_VAR, "var"},
      {TOK_IDENTIFIER, "Var"}, {TOK_FOO, "FOO"}, {TOK_IDENTIFIER, "foo"}}},
    {"var typedef func extern export struct class method new delete if else while return",
     {{TOK_VAR, "var"}, {TOK_TYPEDEF, "typedef"}, {TOK_FUNC, "func"}, {TOK_EXTERN, "extern"},
      {TOK_EXPORT, "export"}, {TOK_STRUCT, "struct"}, {TOK_CLASS, "class"}, {TOK_METHOD, "method"},
      {TOK_NEW, "new"}, {TOK_DELETE, "delete"}, {TOK_IF, "if"}, {TOK_ELSE, "else"}, {TOK_WHILE, "while"},
      {TOK_RETURN, "return"}}},
    {"true false assert include message interface send casti castf variable iff",
     {{TOK_TRUE, "true"}, {TOK_FALSE, "false"}, {TOK_ASSERT, "assert"}, {TOK_INCLUDE, "include"},
      {TOK_MESSAGE, "message"}, {TOK_INTERFACE, "interface"}, {TOK_SEND, "send"}, {TOK_CASTI, "casti"},
      {TOK_CASTF, "castf"}, {TOK_IDENTIFIER, "variable"}, {TOK_IDENTIFIER, "iff"}}},
    // An identifier at the very end of a file without a final line feed.
    {"x = abc", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "abc"}}},
    {"n = 42", {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_INTEGER, "42"}}},
    {"f = 4.25", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "4.25"}}},
    {"f = 4.25e-1", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "4.25e-1"}}},
    // Texts and characters.
    {"\"a\\tb\"", {{TOK_STRING, "a\tb"}}},
    {"\"l1\\nl2 \\\"q\\\" \\\\ \\x\"", {{TOK_STRING, "l1\nl2 \"q\" \\ x"}}},
    {"\"two\nlines\" x", {{TOK_STRING, "two\nlines"}, {TOK_IDENTIFIER, "x"}}},
    {"\"\"", {{TOK_STRING, ""}}},
    {"\"/* not a comment */ // nor this\"", {{TOK_STRING, "/* not a comment */ // nor this"}}},
    {"'a' '\\n' '\\''", {{TOK_CHAR, "'a'"}, {TOK_CHAR, "'\\n'"}, {TOK_CHAR, "'\\''"}}},
    // Comments.
    {"a/*x*/b", {{TOK_IDENTIFIER, "a"}, {TOK_BLOCK_COMMENT, "/*x*/"}, {TOK_IDENTIFIER, "b"}}},
    {"/* a **/ b */c", {{TOK_BLOCK_COMMENT, "/* a **/ b */"}, {TOK_IDENTIFIER, "c"}}},
    {"/* a ***/c", {{TOK_BLOCK_COMMENT, "/* a ***/"}, {TOK_IDENTIFIER, "c"}}},
    {"/**/d", {{TOK_BLOCK_COMMENT, "/**/"}, {TOK_IDENTIFIER, "d"}}},
    {"/*/ still */e", {{TOK_BLOCK_COMMENT, "/*/ still */"}, {TOK_IDENTIFIER, "e"}}},
    {"/* one\ntwo */f", {{TOK_BLOCK_COMMENT, "/* one\ntwo */"}, {TOK_IDENTIFIER, "f"}}},
    {"a // rest of line\nb", {{TOK_IDENTIFIER, "a"}, {TOK_LINE_COMMENT, "// rest of line"}, {TOK_IDENTIFIER, "b"}}},
    {"a // last line", {{TOK_IDENTIFIER, "a"}, {TOK_LINE_COMMENT, "// last line"}}},
    {"a/b", {{TOK_IDENTIFIER, "a"}, {TOK_SLASH, "/"}, {TOK_IDENTIFIER, "b"}}},
    // Directives.
    {"#trace_on\nx", {{TOK_TRACE_ON, "#trace_on"}, {TOK_IDENTIFIER, "x"}}},
    {"#trace_off now\n", {{TOK_TRACE_OFF, "#trace_off now"}}},
    {"#checkpoint here\n", {{TOK_CHECKPOINT, " here"}}},
    {"#breakpoint\n#step_on\n#step_off",
     {{TOK_BREAKPOINT, "#breakpoint"}, {TOK_STEP_ON, "#step_on"}, {TOK_STEP_OFF, "#step_off"}}},
    {"a #trace_on\nb", {{TOK_IDENTIFIER, "a"}, {TOK_TRACE_ON, "#trace_on"}, {TOK_IDENTIFIER, "b"}}},
    {"#define X 1\ny", {{TOK_LINE_COMMENT, "#define X 1"}, {TOK_IDENTIFIER, "y"}}},
    // Blanks, tabs and line feeds only separate.
    {"\t a \n\n\tb ", {{TOK_IDENTIFIER, "a"}, {TOK_IDENTIFIER, "b"}}},
    {"func i32x Main() { FOO 1; }",
     {{TOK_FUNC, "func"}, {TOK_IDENTIFIER, "i32x"}, {TOK_IDENTIFIER, "Main"}, {TOK_LPAREN, "("},
      {TOK_RPAREN, ")"}, {TOK_LBRACE, "{"}, {TOK_FOO, "FOO"}, {TOK_INTEGER, "1"}, {TOK_SEMICOLON, ";"},
      {TOK_RBRACE, "}"}}},
};

// Runs every case twice. The plain source and its CR LF twin must give the same tokens, and the
// twin must give the same starts, so a carriage return before a line feed adds neither a token nor
// a column. The table also fixes the directive texts. #checkpoint keeps only what follows the word
// (' here'). The other known directives keep their whole line. The unknown #define comes back as a
// line comment, and the collector takes its note.
TEST(ScriptLexerTest, SnippetsAndTheirCrLfTwins) {
  LogCollector log;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    LexResult lf = Lex(c.source);
    EXPECT_TRUE(lf.ok) << lf.error;
    EXPECT_EQ(lf.tokens, c.tokens);
    LexResult crlf = Lex(WithCrLf(c.source));
    EXPECT_TRUE(crlf.ok) << crlf.error;
    EXPECT_EQ(crlf.tokens, c.tokens);
    EXPECT_EQ(crlf.starts, lf.starts);
  }
}

// A source that must stop the lexer: the exact message, and how many tokens came out before the
// failing one.
struct FatalCase {
  const char* source;
  const char* error;
  size_t tokensBefore;
};

// Counts before the error: in "x = \"abc" the name and '=' come out, so 2. Number errors such as
// "1..2" count 0 because the number is the first token; unlike "a..b", a number followed by '..'
// is a two-points error. An unusable byte is quoted raw when printable or from 128 up ('@', 0xE9),
// and as '\xNN' for control bytes. The empty source already fails in OpenText.
const FatalCase kFatal[] = {
    {"", "snippet.bnd is an empty file", 0},
    {"a @ b", "Syntax Error : '@'", 1},
    {"x = \"abc", "Unexpected end of file found while looking for a string constant.", 2},
    {"x = \"abc\\", "Unexpected end of file found while looking for a string constant.", 2},
    {"c = 'a", "Unexpected end of file found while looking for a char constant.", 2},
    {"c = '", "Unexpected end of file found while looking for a char constant.", 2},
    {"1..2", "Syntax Error : can't have two points in a floating point number.", 0},
    {"1.5.2", "Syntax Error : can't have two points in a floating point number.", 0},
    {"1.5ex", "SyntaxError looking for a number but found: 'x'", 0},
    {"1.5e", "Unexpected end of file found while looking for a number.", 0},
    {"1.5e-", "Unexpected end of file found while looking for a number.", 0},
    {"a /* open", "Unexpected end of file found while looking for the end of a comment.", 1},
    {"a /* open *", "Unexpected end of file found while looking for the end of a comment.", 1},
    {"a\rb", "Syntax Error : '\\x0D'", 1},
    {"a\x01", "Syntax Error : '\\x01'", 1},
    {"a \xE9t\xE9", "Syntax Error : '\xE9'", 1},
};

// Each source is tried with and without CR LF. The twin of "a\rb" is the same string, so the lone
// carriage return fails in both runs.
TEST(ScriptLexerTest, FatalErrorsStopTheLexer) {
  for (const FatalCase& c : kFatal) {
    SCOPED_TRACE(c.source);
    for (const std::string& source : {std::string(c.source), WithCrLf(c.source)}) {
      LexResult r = Lex(source);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, c.error);
      EXPECT_EQ(r.tokens.size(), c.tokensBefore);
    }
  }
}

// The sources are built with explicit lengths because the const char* constructor would stop at
// the embedded NUL. A NUL is rejected between tokens, inside a string and inside a char constant
// alike.
TEST(ScriptLexerTest, NulByteIsASyntaxError) {
  for (std::string source : {std::string("a \0 b", 5), std::string("\"a\0b\"", 5), std::string("'\0'", 3)}) {
    LexResult r = Lex(source);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Syntax Error : '\\x00'");
  }
}

// After a fatal error every further call fails and yields an end-of-file token whose text is
// "EOF", so a caller that ignores the return value still stops. 'b' and 'c' behind the '@' are
// never returned.
TEST(ScriptLexerTest, AfterAFatalErrorOnlyEndOfFileFollows) {
  ScriptLexer lexer;
  ScriptToken token;
  const char src[] = "a @ b c";
  // sizeof src - 1 leaves out the array's terminating NUL, which the lexer would otherwise receive
  // as a source byte.
  ASSERT_TRUE(lexer.OpenText(0, "f", src, sizeof src - 1));
  EXPECT_TRUE(lexer.NextToken(token));
  // 'a' came out on the first call; this one reaches '@'.
  EXPECT_FALSE(lexer.NextToken(token));
  EXPECT_TRUE(lexer.Failed());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(lexer.NextToken(token));
    EXPECT_EQ(token.Kind(), TOK_EOF);
    EXPECT_STREQ(token.Text(), "EOF");
  }
}

// After a clean end, NextToken keeps succeeding with end-of-file tokens, whereas after a fatal
// error the same token comes with false.
TEST(ScriptLexerTest, EndOfFileRepeats) {
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.OpenText(0, "f", " x\n", 3));
  EXPECT_TRUE(lexer.NextToken(token));
  EXPECT_STREQ(token.Text(), "x");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(token.Kind(), TOK_EOF);
    EXPECT_STREQ(token.Text(), "EOF");
  }
}

// Only blanks and comments: the compiler's token step reaches the end at once.
TEST(ScriptLexerTest, OnlyCommentsGiveEndOfFileThroughTheTokenStep) {
  // A line comment, a block comment, a known directive and blanks, but no token a consumer keeps.
  const std::string source = "  // nothing\n/* here */\n#trace_on\n\t\n";
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.OpenText(0, "f", source.data(), source.size()));
  // This loop is how a consumer passes over comments and directives: the first kind that
  // IsSkippedToken rejects must be end of file.
  do {
    ASSERT_TRUE(lexer.NextToken(token));
  } while (IsSkippedToken(token.Kind()));
  EXPECT_EQ(token.Kind(), TOK_EOF);
}

// The token step passes over the comments and the recognised directives,
// and over no other kind (nor a number far outside the kinds).
TEST(ScriptLexerTest, OnlyCommentsAndDirectivesAreSkipped) {
  // The eight kinds a consumer passes over. Every other value from -100 to 199 must be rejected,
  // so a range check on kind numbers cannot let a neighbouring kind through.
  const std::vector<int32_t> skipped = {TOK_TRACE_ON, TOK_TRACE_OFF, TOK_CHECKPOINT, TOK_BREAKPOINT,
                                        TOK_STEP_ON,  TOK_STEP_OFF,  TOK_BLOCK_COMMENT, TOK_LINE_COMMENT};
  for (int32_t kind = -100; kind < 200; ++kind) {
    const bool expected = std::find(skipped.begin(), skipped.end(), kind) != skipped.end();
    EXPECT_EQ(IsSkippedToken(kind), expected) << kind;
  }
  // The two extremes and INT32_MIN + TOK_TRACE_ON carry the check far past the scanned range,
  // where arithmetic on the kind could wrap.
  for (int32_t kind : {INT32_MIN, INT32_MIN + TOK_TRACE_ON, INT32_MAX}) EXPECT_FALSE(IsSkippedToken(kind)) << kind;
}

// Pins the lexer's current logging. When '-', '!', '=', '&', '|', '/' or '..' is the last thing in
// the source, lexing still succeeds with the name and the operator, but one 'Unknown Error' line
// is logged. '<', '>', '+', '.' and ')' at the end log nothing.
TEST(ScriptLexerTest, UnknownErrorNoteWhenAnOperatorEndsTheFile) {
  for (const char* source : {"a -", "a !", "a =", "a &", "a |", "a /", "a .."}) {
    SCOPED_TRACE(source);
    // A fresh collector for each source, so log.text holds only that source's lines, and the exact
    // comparison also catches a note logged twice.
    LogCollector log;
    LexResult r = Lex(source);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(log.text, "Unknown Error\n");
  }
  for (const char* source : {"a <", "a >", "a +", "a .", "a )"}) {
    SCOPED_TRACE(source);
    LogCollector log;
    LexResult r = Lex(source);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(log.text, "");
  }
}

// A character that is a token alone unless the next one extends it: every
// such character before each next character that matters, and before one
// that does not. (Each ending the file is in the note's test below.)
TEST(ScriptLexerTest, OperatorsTakeTheirSecondCharacterOnlyWhenItFits) {
  // Each first character is paired with a second character that extends it and with one that does
  // not. '.5' becomes a real, '-5' stays a minus and an integer, "a.5" is a name then the real
  // '.5', and '/=' and '-=' split into two tokens because the lexer has no compound-assignment
  // token.
  const struct {
    const char* source;
    std::vector<Tok> tokens;
  } cases[] = {
      {"..", {{TOK_DOT_DOT, ".."}}},          {".5", {{TOK_REAL, ".5"}}},
      {".x", {{TOK_DOT, "."}, {TOK_IDENTIFIER, "x"}}},
      {".=", {{TOK_DOT, "."}, {TOK_ASSIGN, "="}}},
      {"==", {{TOK_EQUAL, "=="}}},            {"=<", {{TOK_ASSIGN, "="}, {TOK_LESS, "<"}}},
      {"=.", {{TOK_ASSIGN, "="}, {TOK_DOT, "."}}},
      {"!=", {{TOK_NOT_EQUAL, "!="}}},        {"!!", {{TOK_NOT, "!"}, {TOK_NOT, "!"}}},
      {"&&", {{TOK_LOGICAL_AND, "&&"}}},      {"&|", {{TOK_BIT_AND, "&"}, {TOK_BIT_OR, "|"}}},
      {"||", {{TOK_LOGICAL_OR, "||"}}},       {"|&", {{TOK_BIT_OR, "|"}, {TOK_BIT_AND, "&"}}},
      {"<=", {{TOK_LESS_EQUAL, "<="}}},       {"<<", {{TOK_SHIFT_LEFT, "<<"}}},
      {"<>", {{TOK_LESS, "<"}, {TOK_GREATER, ">"}}},
      {">=", {{TOK_GREATER_EQUAL, ">="}}},    {">>", {{TOK_SHIFT_RIGHT, ">>"}}},
      {"><", {{TOK_GREATER, ">"}, {TOK_LESS, "<"}}},
      {"-5", {{TOK_MINUS, "-"}, {TOK_INTEGER, "5"}}},
      {"--", {{TOK_MINUS, "-"}, {TOK_MINUS, "-"}}},
      {"-=", {{TOK_MINUS, "-"}, {TOK_ASSIGN, "="}}},
      {"//c\nx", {{TOK_LINE_COMMENT, "//c"}, {TOK_IDENTIFIER, "x"}}},
      {"/*c*/x", {{TOK_BLOCK_COMMENT, "/*c*/"}, {TOK_IDENTIFIER, "x"}}},
      {"/x", {{TOK_SLASH, "/"}, {TOK_IDENTIFIER, "x"}}},
      {"/=", {{TOK_SLASH, "/"}, {TOK_ASSIGN, "="}}},
      {"a.b", {{TOK_IDENTIFIER, "a"}, {TOK_DOT, "."}, {TOK_IDENTIFIER, "b"}}},
      {"a.5", {{TOK_IDENTIFIER, "a"}, {TOK_REAL, ".5"}}},
  };
  // A name behind each keeps the file's end (and its note) away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    LogCollector log;
    LexResult r = Lex(std::string(c.source) + " z");
    EXPECT_TRUE(r.ok) << r.error;
    // The expected list is the case's own tokens plus the trailing z; the empty log shows none of
    // these pairs reaches the end-of-file note.
    std::vector<Tok> expected = c.tokens;
    expected.push_back({TOK_IDENTIFIER, "z"});
    EXPECT_EQ(r.tokens, expected);
    EXPECT_EQ(log.text, "");
  }
}

// A string is scanned a word at a time: an escape, the closing quote and a
// NUL are found at every place in a word, and bytes from 128 up are plain.
TEST(ScriptLexerTest, StringsEndAndEscapeAtEveryPlaceInAWord) {
  // Shifts the escapes, the high bytes and the closing quote through 18 offsets by prefixing 0 to
  // 17 'a's. The source reads x = "<a's>\n<0x80 0xFF 0x7F>\"b\\" y. The string must decode to the
  // a's, a line feed, the three bytes unchanged, a quote, b and one backslash, with y still lexed
  // behind it.
  for (size_t before = 0; before < 18; ++before) {
    SCOPED_TRACE(before);
    const std::string lead(before, 'a');
    const std::string high = "\x80\xFF\x7F";
    LexResult r = Lex("x = \"" + lead + "\\n" + high + "\\\"b\\\\\" y");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.tokens.size(), 4u);
    EXPECT_EQ(r.tokens[2], (Tok{TOK_STRING, lead + "\n" + high + "\"b\\"}));
    EXPECT_EQ(r.tokens[3], (Tok{TOK_IDENTIFIER, "y"}));

    // At the same offsets, a NUL inside the string and a string left open at the source's end must
    // each give their own error.
    LexResult nul = Lex("x = \"" + lead + std::string(1, '\0') + "b\"");
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.error, "Syntax Error : '\\x00'");
    LexResult open = Lex("x = \"" + lead);
    EXPECT_FALSE(open.ok);
    EXPECT_EQ(open.error, "Unexpected end of file found while looking for a string constant.");
  }
}

// An unknown directive becomes a line comment with its whole line as text, and its note is logged
// once. The known #trace_on later adds nothing to the log, so the log is compared exactly. The
// three tokens are that comment, x and #trace_on.
TEST(ScriptLexerTest, UnknownDirectiveIsNotedAndReadAsLineComment) {
  LogCollector log;
  LexResult r = Lex("#pragma once\nx\n#trace_on\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.tokens.size(), 3u);
  EXPECT_EQ(r.tokens[0], (Tok{TOK_LINE_COMMENT, "#pragma once"}));
  EXPECT_EQ(log.text,
            "These preprocessor instructions are not implemented in this version. They are treated like line "
            "comments.\n");
}

TEST(ScriptLexerTest, TokenStartsAndReadingPosition) {
  const std::string source = "var i32x a;\n  a = \"x\ny\" + 1;\n\n\tb";
  LexResult lf = Lex(source);
  ASSERT_TRUE(lf.ok);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {1, 1}, {1, 5}, {1, 10}, {1, 11}, {2, 3}, {2, 5}, {2, 7}, {3, 4}, {3, 6}, {3, 7}, {5, 2}};
  EXPECT_EQ(lf.starts, expected);

  // The reading position is the column behind the lookahead character.
  ScriptLexer lexer;
  ScriptToken token;
  // Opening reads the first character as lookahead at once, so before any token the column is
  // already 2.
  ASSERT_TRUE(lexer.OpenText(0, "f", "ab cd\nx", 7));
  EXPECT_EQ(lexer.Line(), 1u);
  EXPECT_EQ(lexer.Column(), 2u);
  ASSERT_TRUE(lexer.NextToken(token));  // "ab"; the lookahead is the blank
  EXPECT_EQ(lexer.Column(), 4u);
  ASSERT_TRUE(lexer.NextToken(token));  // "cd"; the lookahead is the line feed
  EXPECT_EQ(lexer.Line(), 2u);
  EXPECT_EQ(lexer.Column(), 1u);
  // Position counts the bytes consumed, lookahead included: a, b, blank, c, d and the line feed
  // make 6.
  EXPECT_EQ(lexer.Position(), 6u);
}

// Line numbers keep counting past 65535 lines.
TEST(ScriptLexerTest, LinesDoNotWrapOnLongFiles) {
  std::string source(70000, '\n');
  source += "  last";
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.OpenText(0, "f", source.data(), source.size()));
  ASSERT_TRUE(lexer.NextToken(token));
  EXPECT_STREQ(token.Text(), "last");
  EXPECT_EQ(token.Line(), 70001u);
  EXPECT_EQ(token.Column(), 3u);

  // Reopening the same lexer on one line of 70000 blanks checks columns the same way: w lands at
  // column 70001.
  std::string wide(70000, ' ');
  wide += "w";
  ASSERT_TRUE(lexer.OpenText(0, "f", wide.data(), wide.size()));
  ASSERT_TRUE(lexer.NextToken(token));
  EXPECT_EQ(token.Line(), 1u);
  EXPECT_EQ(token.Column(), 70001u);
}

TEST(ScriptLexerTest, LongTextsGrowTheTokenInTheBlock) {
  // The global mode is managed only while the block lives and is set back to system afterwards.
  // The inner braces destroy the block, and the lexer and token given it, before the mode changes
  // back.
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Parser");
    std::string body(5000, 'q');
    body[1234] = '\n';
    // A 5000-byte string body with one line feed at index 1234, then a blank and a 100-character
    // name. The token's text must grow far past its inline room, then hold a shorter text.
    const std::string source = "\"" + body + "\" " + std::string(100, 'z');
    ScriptLexer lexer(&block);
    ScriptToken token(&block);
    // File index 3 is kept by the lexer and read back through FileIndex.
    ASSERT_TRUE(lexer.OpenText(3, "f", source.data(), source.size()));
    EXPECT_EQ(lexer.FileIndex(), 3);
    ASSERT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(token.Kind(), TOK_STRING);
    EXPECT_EQ(std::string(token.Text()), body);
    // Length is the decoded body's length, without the quotes.
    EXPECT_EQ(token.Length(), 5000u);
    ASSERT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(std::string(token.Text()), std::string(100, 'z'));
    // 5001 is one byte more than the 5000-character body; ScriptTokenTest shows the capacity must
    // exceed the length.
    EXPECT_GE(token.Capacity(), 5001u);  // the grown room is kept for the next texts
    // Closes the lexer explicitly before the block it was given goes out of scope.
    lexer.Close();
  }
  MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;
}

// The token starts with 32 bytes of inline room, enough for 31 characters and the terminator Text
// needs; the 32nd character doubles it to 64. Appending 100 more makes 132 characters needing 133
// bytes; 128 is still short, so doubling goes on to 256. Clear then empties the text and resets
// the kind to TOK_NONE.
TEST(ScriptTokenTest, InlineUntilFullThenDoubling) {
  ScriptToken token;
  for (int i = 0; i < 31; ++i) token.Append('a');
  EXPECT_EQ(token.Capacity(), 32u);
  token.Append('b');
  EXPECT_EQ(token.Capacity(), 64u);
  EXPECT_EQ(token.Length(), 32u);
  EXPECT_EQ(std::string(token.Text()), std::string(31, 'a') + "b");
  token.Append(std::string(100, 'c').c_str(), 100);
  EXPECT_EQ(token.Capacity(), 256u);
  token.Clear();
  EXPECT_EQ(token.Length(), 0u);
  EXPECT_STREQ(token.Text(), "");
  EXPECT_EQ(token.Kind(), TOK_NONE);
}

// A name's token carries its length and the hash of its first 79
// characters, and the symbol and type tables find by it exactly what they
// find by the text: a long name by its first 79 characters.
TEST(ScriptLexerTest, NamesCarryWhatTheTablesLookUpBy) {
  // n79 sits exactly at the 79-character limit and n80 one past it. n200 has 79 'c's followed by
  // 121 'z's and starts the second line.
  const std::string n79(79, 'a'), n80(80, 'b'), n200 = std::string(79, 'c') + std::string(121, 'z');
  const std::string source = "x $v var W12 " + n79 + " " + n80 + "\n" + n200 + " 12 \"txt\"";
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.OpenText(0, "f", source.data(), source.size()));

  // One arena backs both tables and the symbols and types created below.
  ScriptArena arena(nullptr);
  SymbolTable table(&arena, nullptr);
  TypeTable types(&arena);
  int names = 0;
  // Every token, not only names, must carry a Name whose length matches Length and whose hash
  // equals the one ScriptName::Of computes from the text, keyword, number and string included.
  while (lexer.NextToken(token) && token.Kind() != TOK_EOF) {
    const std::string text(token.Text(), token.Length());
    SCOPED_TRACE(text);
    const ScriptName name = token.Name();
    EXPECT_EQ(name.text, token.Text());
    EXPECT_EQ(name.length, token.Length());
    EXPECT_EQ(name.hash, ScriptName::Of(text.c_str()).hash);
    // Only the six identifiers reach the tables: x, $v, W12 and the three long names. var is a
    // keyword, 12 a number and txt a string.
    if (token.Kind() != TOK_IDENTIFIER) continue;
    ++names;
    // Each name is added once to both tables, and lookup by the token's precomputed name must
    // return the very object just added.
    ScriptSymbol* symbol = ScriptSymbol::Create(&arena, token.Text());
    ASSERT_TRUE(table.Add(symbol));
    EXPECT_EQ(table.Find(name, false), symbol);
    ScriptType* type = types.NewType();
    type->SetName(token.Text());
    ASSERT_TRUE(types.Add(type, true));
    EXPECT_EQ(types.FindByName(name), type);
  }
  EXPECT_EQ(names, 6);
  EXPECT_FALSE(lexer.Failed());
  // Differing only past the 79th character is the same name.
  const std::string twin = std::string(79, 'c') + "other";
  // twin shares n200's first 79 characters but is 84 long. It keeps that length and is still found
  // in both tables.
  const ScriptName twinName = ScriptName::Of(twin.c_str());
  EXPECT_EQ(twinName.length, twin.size());
  EXPECT_NE(table.Find(twinName, false), nullptr);
  EXPECT_NE(types.FindByName(twinName), nullptr);
  // A name never added is not found.
  EXPECT_EQ(table.Find(ScriptName::Of("y"), false), nullptr);
}

class ScriptLexerFileTest : public testing::Test {
protected:
  // Writes the bytes in binary mode, so carriage returns reach the file as given, into the test
  // temp directory, and returns the full path.
  std::string Write(const char* name, const std::string& bytes) {
    std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

// The same program written with LF and with CR LF must give the same tokens at the same places.
// The tokens are func, i32x, Main, '(', ')', '{', FOO, "hi", ';', the line comment and '}': eleven
// in all, with the comment tenth.
TEST_F(ScriptLexerFileTest, FilesLexLikeTextsAndCrLfIsDropped) {
  const std::string source = "func i32x Main()\n{\n  FOO \"hi\"; // greet\n}\n";
  const std::string lfPath = Write("lexer_lf.bnd", source);
  const std::string crlfPath = Write("lexer_crlf.bnd", WithCrLf(source));
  std::vector<Tok> seen[2];
  std::vector<std::pair<uint32_t, uint32_t>> starts[2];
  int n = 0;
  for (const std::string& path : {lfPath, crlfPath}) {
    ScriptLexer lexer;
    ScriptToken token;
    ASSERT_TRUE(lexer.Open(1, path.c_str())) << lexer.ErrorText();
    while (lexer.NextToken(token) && token.Kind() != TOK_EOF) {
      seen[n].push_back({token.Kind(), token.Text()});
      starts[n].emplace_back(token.Line(), token.Column());
    }
    EXPECT_FALSE(lexer.Failed());
    ++n;
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(starts[0], starts[1]);
  ASSERT_EQ(seen[0].size(), 11u);
  EXPECT_EQ(seen[0][9], (Tok{TOK_LINE_COMMENT, "// greet"}));
}

TEST_F(ScriptLexerFileTest, LargeFileIsReadWhole) {
  std::string source;
  // Each of the 20000 lines 'var i32x vN;' holds two identifiers, i32x and vN, because var is a
  // keyword: 40000 in all.
  for (int i = 0; i < 20000; ++i) source += "var i32x v" + std::to_string(i) + ";\n";
  const std::string path = Write("lexer_large.bnd", source);
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.Open(0, path.c_str()));
  int identifiers = 0;
  uint32_t lastLine = 0;
  while (lexer.NextToken(token) && token.Kind() != TOK_EOF) {
    if (token.Kind() == TOK_IDENTIFIER) ++identifiers;
    lastLine = token.Line();
  }
  EXPECT_FALSE(lexer.Failed());
  EXPECT_EQ(identifiers, 40000);
  EXPECT_EQ(lastLine, 20000u);
}

// A source past the size from which the lexer hands the pages behind it
// back lexes whole: every name and text reads as written, on its line, to
// the last one (a page handed back too early would read as zeros).
TEST_F(ScriptLexerFileTest, ASourceWhosePagesGoBackLexesWhole) {
  std::string source;
  // Each line holds a name vN, a string tN and a line comment. 60000 such lines exceed 1 MiB,
  // which the assertion confirms before the file is written.
  const int lines = 60000;
  for (int i = 0; i < lines; ++i)
    source += "var i32x v" + std::to_string(i) + " = \"t" + std::to_string(i) + "\";  // line\n";
  ASSERT_GT(source.size(), size_t{1} << 20);
  const std::string path = Write("lexer_given_back.bnd", source);
  ScriptLexer lexer;
  ScriptToken token;
  ASSERT_TRUE(lexer.Open(0, path.c_str()));
  int names = 0, texts = 0;
  while (lexer.NextToken(token) && token.Kind() != TOK_EOF) {
    // i32x is passed over, so names counts only the vN names. These must arrive in order, each on
    // line N+1; the strings are counted the same way.
    if (token.Kind() == TOK_IDENTIFIER && std::string(token.Text()) != "i32x") {
      ASSERT_EQ(std::string(token.Text()), "v" + std::to_string(names));
      ASSERT_EQ(token.Line(), static_cast<uint32_t>(names + 1));
      ++names;
    } else if (token.Kind() == TOK_STRING) {
      ASSERT_EQ(std::string(token.Text()), "t" + std::to_string(texts));
      ++texts;
    }
  }
  EXPECT_FALSE(lexer.Failed()) << lexer.ErrorText();
  EXPECT_EQ(names, lines);
  EXPECT_EQ(texts, lines);
}

// An empty file fails to open with '<path> is an empty file', and NextToken then fails with an
// end-of-file token. A missing file fails with '<path> cannot be read'.
TEST_F(ScriptLexerFileTest, EmptyAndMissingFilesFail) {
  const std::string empty = Write("lexer_empty.bnd", "");
  ScriptLexer lexer;
  ScriptToken token;
  EXPECT_FALSE(lexer.Open(0, empty.c_str()));
  EXPECT_EQ(std::string(lexer.ErrorText()), empty + " is an empty file");
  EXPECT_FALSE(lexer.NextToken(token));
  EXPECT_EQ(token.Kind(), TOK_EOF);

  const std::string missing = testing::TempDir() + "lexer_no_such_file.bnd";
  EXPECT_FALSE(lexer.Open(0, missing.c_str()));
  EXPECT_EQ(std::string(lexer.ErrorText()), missing + " cannot be read");

  // A reopened lexer starts clean.
  const std::string good = Write("lexer_good.bnd", "ok\n");
  ASSERT_TRUE(lexer.Open(0, good.c_str()));
  // Failed is false again and the first token reads back, so nothing from the two failed opens
  // lingers.
  EXPECT_FALSE(lexer.Failed());
  ASSERT_TRUE(lexer.NextToken(token));
  EXPECT_STREQ(token.Text(), "ok");
}

}  // namespace

// A file ending in a name with no line feed behind it, its last byte at a
// page's end or a byte either side, lexes like the same text held in
// memory.
TEST_F(ScriptLexerFileTest, FilesEndingAtAPageEdgeLexLikeTheirText) {
  // The filler lines are 12 bytes each and are added while another still leaves room, so the 'z'
  // tail is 1 to 12 bytes: 3 for 4095, 4 for 4096, 5 for 4097 and 8 for 8192. The file therefore
  // ends in a name exactly at, or one byte either side of, a 4096-byte boundary.
  for (size_t size : {size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192}}) {
    SCOPED_TRACE(size);
    std::string source;
    while (source.size() + 12 < size) source += "var i32x v;\n";
    const size_t tail = size - source.size();
    source += std::string(tail, 'z');
    const std::string path = Write("lexer_edge.bnd", source);
    std::vector<Tok> seen[2];
    // Pass 0 reads the file through Open and pass 1 the same bytes through OpenText. Both must
    // give identical tokens, the last being the whole tail name.
    for (int from = 0; from < 2; ++from) {
      ScriptLexer lexer;
      ScriptToken token;
      if (from == 0)
        ASSERT_TRUE(lexer.Open(0, path.c_str())) << lexer.ErrorText();
      else
        ASSERT_TRUE(lexer.OpenText(0, "edge", source.data(), source.size())) << lexer.ErrorText();
      while (lexer.NextToken(token) && token.Kind() != TOK_EOF) seen[from].push_back({token.Kind(), token.Text()});
      EXPECT_FALSE(lexer.Failed()) << lexer.ErrorText();
    }
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_FALSE(seen[0].empty());
    EXPECT_EQ(seen[0].back(), (Tok{TOK_IDENTIFIER, std::string(tail, 'z')}));
  }
}

namespace {

// Every keyword is found, and a name that differs from one by a character,
// by its length or by a leading '$' is a plain name: the keyword test goes
// by the name's hash first, so near misses must still compare every byte.
TEST(ScriptLexerTest, KeywordsAndTheirNearMisses) {
  const struct {
    const char* text;
    int32_t kind;
  } keywords[] = {
      {"var", TOK_VAR},         {"typedef", TOK_TYPEDEF},     {"func", TOK_FUNC},     {"extern", TOK_EXTERN},
      {"export", TOK_EXPORT},   {"struct", TOK_STRUCT},       {"class", TOK_CLASS},   {"method", TOK_METHOD},
      {"new", TOK_NEW},         {"delete", TOK_DELETE},       {"if", TOK_IF},         {"else", TOK_ELSE},
      {"while", TOK_WHILE},     {"return", TOK_RETURN},       {"FOO", TOK_FOO},       {"true", TOK_TRUE},
      {"false", TOK_FALSE},     {"assert", TOK_ASSERT},       {"include", TOK_INCLUDE}, {"message", TOK_MESSAGE},
      {"interface", TOK_INTERFACE}, {"send", TOK_SEND},       {"casti", TOK_CASTI},   {"castf", TOK_CASTF},
  };
  for (const auto& k : keywords) {
    const std::string word = k.text;
    SCOPED_TRACE(word);
    // The misses for each keyword: one letter or a digit appended, the last character dropped, a
    // '$' or '_' in front, and a '_' behind. For 'if' the shortened miss is 'i'.
    std::vector<std::string> misses = {word + "x", word + "0", word.substr(0, word.size() - 1), "$" + word,
                                       "_" + word, word + "_"};
    // At each position the character is moved up by one ('z' becomes 'y' instead), and its letter
    // case is flipped with XOR 0x20. So 'func' gives 'gunc' and 'Func', and 'FOO' gives 'GOO' and
    // 'fOO'.
    for (size_t i = 0; i < word.size(); ++i) {
      std::string changed = word;
      changed[i] = changed[i] == 'z' ? 'y' : static_cast<char>(changed[i] + 1);
      misses.push_back(changed);
      changed[i] = static_cast<char>(word[i] ^ 0x20);  // the other letter case
      misses.push_back(changed);
    }
    // Alone, at the file's end, and followed by an operator.
    for (const std::string& tail : {std::string(), std::string("("), std::string(" \n")}) {
      LexResult r = Lex(word + tail);
      ASSERT_TRUE(r.ok) << r.error;
      ASSERT_FALSE(r.tokens.empty());
      EXPECT_EQ(r.tokens[0], (Tok{k.kind, word}));
      for (const std::string& miss : misses) {
        // Skips an empty miss, which dropping the last character of a one-letter word would
        // produce.
        if (miss.empty()) continue;
        LexResult m = Lex(miss + tail);
        ASSERT_TRUE(m.ok) << m.error;
        ASSERT_FALSE(m.tokens.empty());
        EXPECT_EQ(m.tokens[0], (Tok{TOK_IDENTIFIER, miss}));
      }
    }
  }
}

// Sources cut inside each kind of token: the file's end is a source's end
// wherever it falls, so each of these lexes to the tokens or the error given
// and reads nothing past the source.
TEST(ScriptLexerTest, SourcesCutInsideEachKindOfToken) {
  // Each case lists the tokens before the end or error and, when lexing fails, the exact message.
  // Names and numbers of 31 and 32 characters straddle the token's 32-byte inline room seen in
  // ScriptTokenTest. '1e' at the end is the real '1e', while '1.5e', '1.5E', '1.5e+' and '1e-'
  // fail. '#checkpoint' at the end gives an empty text.
  const struct {
    const char* source;
    std::vector<Tok> tokens;
    const char* error;  // nullptr: the source lexes whole
  } cases[] = {
      // Names of every length the scan treats apart, ending the file.
      {"x = a", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "a"}}, nullptr},
      {"x = abcdefg", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "abcdefg"}}, nullptr},
      {"x = abcdefgh", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "abcdefgh"}}, nullptr},
      {"x = interfac", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "interfac"}}, nullptr},
      {"x = interface", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_INTERFACE, "interface"}}, nullptr},
      {"x = $", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "$"}}, nullptr},
      {"x = $va", {{TOK_IDENTIFIER, "x"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "$va"}}, nullptr},
      {"n = abcdefghijklmnopqrstuvwxyzABCDE",
       {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "abcdefghijklmnopqrstuvwxyzABCDE"}}, nullptr},
      {"n = abcdefghijklmnopqrstuvwxyzABCDEF",
       {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_IDENTIFIER, "abcdefghijklmnopqrstuvwxyzABCDEF"}}, nullptr},
      // Numbers cut at every part.
      {"n = 7", {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_INTEGER, "7"}}, nullptr},
      {"n = 1234567890123456789012345678901",
       {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_INTEGER, "1234567890123456789012345678901"}}, nullptr},
      {"n = 12345678901234567890123456789012",
       {{TOK_IDENTIFIER, "n"}, {TOK_ASSIGN, "="}, {TOK_INTEGER, "12345678901234567890123456789012"}}, nullptr},
      {"f = 1.", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "1."}}, nullptr},
      {"f = 1.2", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "1.2"}}, nullptr},
      {"f = 1e", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "1e"}}, nullptr},
      {"f = 1.5e", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a number."},
      {"f = 1.5E", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a number."},
      {"f = 1.5e+", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a number."},
      {"f = 1e-", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a number."},
      {"f = 1.5e-3", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, "1.5e-3"}}, nullptr},
      {"f = .5", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}, {TOK_REAL, ".5"}}, nullptr},
      {"f = 1.2.", {{TOK_IDENTIFIER, "f"}, {TOK_ASSIGN, "="}},
       "Syntax Error : can't have two points in a floating point number."},
      // Operators that may take a second character, ending the file.
      {"a =", {{TOK_IDENTIFIER, "a"}, {TOK_ASSIGN, "="}}, nullptr},
      {"a ==", {{TOK_IDENTIFIER, "a"}, {TOK_EQUAL, "=="}}, nullptr},
      {"a <", {{TOK_IDENTIFIER, "a"}, {TOK_LESS, "<"}}, nullptr},
      {"a <<", {{TOK_IDENTIFIER, "a"}, {TOK_SHIFT_LEFT, "<<"}}, nullptr},
      {"a >", {{TOK_IDENTIFIER, "a"}, {TOK_GREATER, ">"}}, nullptr},
      {"a &", {{TOK_IDENTIFIER, "a"}, {TOK_BIT_AND, "&"}}, nullptr},
      {"a ||", {{TOK_IDENTIFIER, "a"}, {TOK_LOGICAL_OR, "||"}}, nullptr},
      {"a .", {{TOK_IDENTIFIER, "a"}, {TOK_DOT, "."}}, nullptr},
      {"a ..", {{TOK_IDENTIFIER, "a"}, {TOK_DOT_DOT, ".."}}, nullptr},
      {"a /", {{TOK_IDENTIFIER, "a"}, {TOK_SLASH, "/"}}, nullptr},
      {"a )", {{TOK_IDENTIFIER, "a"}, {TOK_RPAREN, ")"}}, nullptr},
      // Texts, characters, comments and directives cut short.
      {"s = \"", {{TOK_IDENTIFIER, "s"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a string constant."},
      {"s = \"ab", {{TOK_IDENTIFIER, "s"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a string constant."},
      {"s = \"abcdefghijklmnop", {{TOK_IDENTIFIER, "s"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a string constant."},
      {"s = \"a\\", {{TOK_IDENTIFIER, "s"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a string constant."},
      {"s = \"a\"", {{TOK_IDENTIFIER, "s"}, {TOK_ASSIGN, "="}, {TOK_STRING, "a"}}, nullptr},
      {"c = 'a", {{TOK_IDENTIFIER, "c"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a char constant."},
      {"c = '\\", {{TOK_IDENTIFIER, "c"}, {TOK_ASSIGN, "="}},
       "Unexpected end of file found while looking for a char constant."},
      {"c = 'a'", {{TOK_IDENTIFIER, "c"}, {TOK_ASSIGN, "="}, {TOK_CHAR, "'a'"}}, nullptr},
      {"a /*", {{TOK_IDENTIFIER, "a"}}, "Unexpected end of file found while looking for the end of a comment."},
      {"a /* x *", {{TOK_IDENTIFIER, "a"}}, "Unexpected end of file found while looking for the end of a comment."},
      {"a /* x */", {{TOK_IDENTIFIER, "a"}, {TOK_BLOCK_COMMENT, "/* x */"}}, nullptr},
      {"a //", {{TOK_IDENTIFIER, "a"}, {TOK_LINE_COMMENT, "//"}}, nullptr},
      {"a // x", {{TOK_IDENTIFIER, "a"}, {TOK_LINE_COMMENT, "// x"}}, nullptr},
      {"a #trace_o", {{TOK_IDENTIFIER, "a"}, {TOK_LINE_COMMENT, "#trace_o"}}, nullptr},
      {"a #checkpoint", {{TOK_IDENTIFIER, "a"}, {TOK_CHECKPOINT, ""}}, nullptr},
      // Blanks ending the file.
      {"a \t", {{TOK_IDENTIFIER, "a"}}, nullptr},
      {"a\n        ", {{TOK_IDENTIFIER, "a"}}, nullptr},
      {"a          \n", {{TOK_IDENTIFIER, "a"}}, nullptr},
  };
  // Collects the notes that cases such as 'a =' log at the source's end; the log itself is not
  // checked here.
  LogCollector log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    LexResult r = Lex(c.source);
    EXPECT_EQ(r.tokens, c.tokens);
    // Tokens are compared in both branches, so an error must still leave the tokens before it
    // intact.
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok) << r.error;
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, c.error);
    }
  }
}

// A source with every kind of token, cut after each of its bytes: every
// token that ends before the cut (its last character and the one behind it
// both inside) is read exactly as in the whole source, at the same place,
// and what follows ends in the end of the file or a fatal error.
TEST(ScriptLexerTest, EveryCutOfASourceKeepsTheTokensBeforeIt) {
  // Holds names, keywords, real and integer numbers, operators, a string and a char constant with
  // escapes, block and line comments, two directives, a 34-character name and a 35-digit integer,
  // over several lines.
  const std::string source =
      "func i32x Main(szx s) {\n\tvar f32x f = 1.5e-3 + .25, g = 12.5;\n  x = $v != 1 && y <= 2 || z >> 3;\n"
      "  s = \"t\\\"\\n\" ; c = '\\'' ; /* a **/ b */ // line\n#trace_on\n#checkpoint here\n"
      "  abcdefghijklmnopqrstuvwxyzABCDEFGH = interface .. 1e5 ; return 12345678901234567890123456789012345;\n}\n";
  // A token with its start and the index just past its last character.
  struct Seen {
    Tok tok;
    uint32_t line, column;
    size_t end;  // index of the character behind the token
  };
  // Lexes like Lex but also records where each token ends. It stores the message on failure and
  // returns true only when end of file is reached.
  auto lexAll = [](const std::string& text, std::vector<Seen>& seen, std::string& error) {
    ScriptLexer lexer;
    ScriptToken token;
    if (!lexer.OpenText(0, "cut.bnd", text.data(), text.size())) {
      error = lexer.ErrorText();
      return false;
    }
    // One call per byte plus the end leaves room for every token; running out means the lexer
    // never finished.
    for (size_t guard = 0; guard <= text.size() + 1; ++guard) {
      if (!lexer.NextToken(token)) {
        error = lexer.ErrorText();
        return false;
      }
      // Each other token is recorded with its end. Past the source's end that is the text's size;
      // otherwise Position includes the lookahead, so Position - 1 is the index of the character
      // behind the token, e.g. 4 for 'func' followed by a blank.
      if (token.Kind() == TOK_EOF) return true;
      // The reading position counts the lookahead, the character behind the token.
      seen.push_back({{token.Kind(), std::string(token.Text(), token.Length())}, token.Line(), token.Column(),
                      lexer.AtEnd() ? text.size() : lexer.Position() - 1});
    }
    ADD_FAILURE() << "no end of file";
    return false;
  };
  LogCollector log;
  std::vector<Seen> whole;
  std::string error;
  // The whole source must lex cleanly and give more than 40 tokens.
  ASSERT_TRUE(lexAll(source, whole, error)) << error;
  ASSERT_GT(whole.size(), 40u);
  // Cuts after every byte, from the first up to the full length.
  for (size_t cut = 1; cut <= source.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<Seen> part;
    std::string partError;
    // A cut source may end in an error; its message is not checked, only the tokens it gives
    // before stopping.
    lexAll(source.substr(0, cut), part, partError);
    size_t kept = 0;
    while (kept < whole.size() && whole[kept].end < cut) ++kept;
    // The cut source must give at least the kept tokens, each matching the whole source's token in
    // text, line and column.
    ASSERT_GE(part.size(), kept);
    for (size_t i = 0; i < kept; ++i) {
      EXPECT_EQ(part[i].tok, whole[i].tok);
      EXPECT_EQ(part[i].line, whole[i].line);
      EXPECT_EQ(part[i].column, whole[i].column);
    }
  }
}

}  // namespace
