#include "script/ScriptLexer.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "platform/PathResolver.h"

namespace {

constexpr const char* kEmptyFile = "%s is an empty file";
constexpr const char* kSyntaxError = "Syntax Error : '%c'";
constexpr const char* kEofInNumber = "Unexpected end of file found while looking for a number.";
constexpr const char* kTwoPoints = "Syntax Error : can't have two points in a floating point number.";
constexpr const char* kBadExponent = "SyntaxError looking for a number but found: '%c'";
constexpr const char* kEofInString = "Unexpected end of file found while looking for a string constant.";
constexpr const char* kEofInChar = "Unexpected end of file found while looking for a char constant.";
constexpr const char* kEofInComment = "Unexpected end of file found while looking for the end of a comment.";
constexpr const char* kCannotOpen = "%s cannot be read";
constexpr const char* kTooLarge = "%s is too large to compile";
constexpr const char* kNotAFile = "%s is not a plain file";
constexpr const char* kOutOfMemory = "Out of memory while reading %s";
constexpr const char* kDirectiveNote =
    "These preprocessor instructions are not implemented in this version. They are treated like line comments.\n";

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters, digits and '_' (ASCII only; bytes from 128 up start no token).
struct IdentTable {
  bool ident[256] = {};
  constexpr IdentTable() {
    for (int c = 0; c < 256; ++c) ident[c] = IsLetter(c) || IsDigit(c) || c == '_';
  }
};
constexpr IdentTable kIdent;

struct Keyword {
  const char* text;
  uint32_t length;
  int32_t kind;
};

constexpr Keyword kKeywords[] = {
    {"var", 3, TOK_VAR},         {"typedef", 7, TOK_TYPEDEF},     {"func", 4, TOK_FUNC},
    {"extern", 6, TOK_EXTERN},   {"export", 6, TOK_EXPORT},       {"struct", 6, TOK_STRUCT},
    {"class", 5, TOK_CLASS},     {"method", 6, TOK_METHOD},       {"new", 3, TOK_NEW},
    {"delete", 6, TOK_DELETE},   {"if", 2, TOK_IF},               {"else", 4, TOK_ELSE},
    {"while", 5, TOK_WHILE},     {"return", 6, TOK_RETURN},       {"FOO", 3, TOK_FOO},
    {"true", 4, TOK_TRUE},       {"false", 5, TOK_FALSE},         {"assert", 6, TOK_ASSERT},
    {"include", 7, TOK_INCLUDE}, {"message", 7, TOK_MESSAGE},     {"interface", 9, TOK_INTERFACE},
    {"send", 4, TOK_SEND},       {"casti", 5, TOK_CASTI},         {"castf", 5, TOK_CASTF},
};

int32_t KeywordKind(const char* text, uint32_t length) {
  if (length < 2 || length > 9) return TOK_IDENTIFIER;
  for (const Keyword& k : kKeywords) {
    if (k.length == length && k.text[0] == text[0] && std::memcmp(k.text, text, length) == 0) return k.kind;
  }
  return TOK_IDENTIFIER;
}

struct Directive {
  const char* prefix;
  int32_t kind;
};

constexpr Directive kDirectives[] = {
    {"#checkpoint", TOK_CHECKPOINT}, {"#breakpoint", TOK_BREAKPOINT}, {"#trace_on", TOK_TRACE_ON},
    {"#trace_off", TOK_TRACE_OFF},   {"#step_on", TOK_STEP_ON},       {"#step_off", TOK_STEP_OFF},
};

}  // namespace

ScriptLexer::ScriptLexer(MemoryBlock* block) : block_(block) {}

ScriptLexer::~ScriptLexer() { Close(); }

void ScriptLexer::Close() {
  FreeFrom(block_, buffer_);
  buffer_ = nullptr;
  length_ = 0;
  next_ = 0;
  current_ = 0;
  atEnd_ = true;
}

bool ScriptLexer::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
  failed_ = true;
  return false;
}

// The message names the offending character as written; a control character
// would not show in a log line, so it is written as its code instead.
bool ScriptLexer::FailCharacter(const char* format, int c) {
  if (c < 0x20 || c == 0x7F) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "\\x%02X", c);
    // Both formats carry exactly one "'%c'" for the character.
    const char* mark = std::strstr(format, "%c");
    return Fail("%.*s%s%s", static_cast<int>(mark - format), format, shown, mark + 2);
  }
  return Fail(format, c);
}

bool ScriptLexer::Start(int32_t fileIndex, const char* name) {
  fileIndex_ = fileIndex;
  next_ = 0;
  line_ = 1;
  column_ = 1;
  failed_ = false;
  errorText_[0] = 0;
  atEnd_ = false;
  // A source saved with Windows line endings reads like the LF one.
  length_ = platform::StripCarriageReturns(buffer_, length_);
  buffer_[length_] = 0;
  ReadChar();
  if (atEnd_) return Fail(kEmptyFile, name);
  return true;
}

bool ScriptLexer::OpenText(int32_t fileIndex, const char* name, const char* text, size_t length) {
  Close();
  failed_ = false;
  if (length > maxSource_) return Fail(kTooLarge, name);
  buffer_ = static_cast<char*>(AllocFrom(block_, length + 1));
  if (!buffer_) return Fail(kOutOfMemory, name);
  if (length) std::memcpy(buffer_, text, length);
  length_ = length;
  return Start(fileIndex, name);
}

bool ScriptLexer::Open(int32_t fileIndex, const char* path) {
  Close();
  failed_ = false;
  FILE* file = platform::OpenFile(path, "rb");
  if (!file) return Fail(kCannotOpen, path);
  // A device or a pipe has no size to check and may never end; a plain file
  // past the setting is refused before it is read.
  struct stat st;
  const char* error = nullptr;
  if (::fstat(::fileno(file), &st) != 0)
    error = kCannotOpen;
  else if (!S_ISREG(st.st_mode))
    error = kNotAFile;
  else if (static_cast<uint64_t>(st.st_size) > maxSource_)
    error = kTooLarge;
  if (error) {
    std::fclose(file);
    return Fail(error, path);
  }
  // Read in growing steps rather than trusting the size taken beforehand
  // (the file may grow meanwhile).
  size_t capacity = size_t{1} << 16;
  size_t used = 0;
  buffer_ = static_cast<char*>(AllocFrom(block_, capacity + 1));
  if (!buffer_) error = kOutOfMemory;
  while (!error) {
    used += std::fread(buffer_ + used, 1, capacity - used, file);
    if (used < capacity) {
      if (std::ferror(file)) error = kCannotOpen;
      break;
    }
    if (capacity > maxSource_) {
      error = kTooLarge;
      break;
    }
    capacity *= 2;
    char* grown = static_cast<char*>(ReallocFrom(block_, buffer_, capacity + 1));
    if (!grown) {
      error = kOutOfMemory;
      break;
    }
    buffer_ = grown;
  }
  std::fclose(file);
  if (!error && used > maxSource_) error = kTooLarge;
  if (error) {
    Close();
    return Fail(error, path);
  }
  length_ = used;
  return Start(fileIndex, path);
}

void ScriptLexer::ReadCharChecked() {
  ReadChar();
  if (atEnd_) Log("Unknown Error\n");
}

void ScriptLexer::SkipTo(size_t end) {
  for (size_t i = next_; i < end; ++i) {
    ++column_;
    if (buffer_[i] == '\n') {
      ++line_;
      column_ = 1;
    }
  }
  next_ = end;
  ReadChar();
}

bool ScriptLexer::NextToken(ScriptToken& token) {
  token.Clear();
  if (failed_ || !buffer_) {
    token.SetStart(line_, column_);
    token.SetKind(TOK_EOF);
    token.SetText("EOF", 3);
    return !failed_;
  }
  while (current_ == ' ' || current_ == '\t' || current_ == '\n') ReadChar();
  token.SetStart(line_, LookaheadColumn());
  if (atEnd_) {
    token.SetKind(TOK_EOF);
    token.SetText("EOF", 3);
    return true;
  }

  bool ok = true;
  const int c = current_;
  auto single = [&](int32_t kind) {
    token.SetKind(kind);
    token.Append(static_cast<char>(c));
    ReadChar();
  };
  // A one-character operator that becomes a two-character one when `second`
  // follows directly; the following character is read with the end check.
  auto pair = [&](int32_t kind, char second, int32_t pairKind) {
    token.Append(static_cast<char>(c));
    ReadCharChecked();
    if (current_ == second) {
      token.SetKind(pairKind);
      token.Append(second);
      ReadChar();
    } else {
      token.SetKind(kind);
    }
  };
  // '<' and '>': either '=' or the character doubled follows.
  auto angle = [&](int32_t kind, int32_t equalKind, int32_t doubleKind) {
    token.Append(static_cast<char>(c));
    ReadChar();
    if (current_ == '=' || current_ == c) {
      token.SetKind(current_ == '=' ? equalKind : doubleKind);
      token.Append(static_cast<char>(current_));
      ReadChar();
    } else {
      token.SetKind(kind);
    }
  };

  switch (c) {
    case '(': single(TOK_LPAREN); break;
    case ')': single(TOK_RPAREN); break;
    case '[': single(TOK_LBRACKET); break;
    case ']': single(TOK_RBRACKET); break;
    case '{': single(TOK_LBRACE); break;
    case '}': single(TOK_RBRACE); break;
    case '*': single(TOK_STAR); break;
    case '+': single(TOK_PLUS); break;
    case ',': single(TOK_COMMA); break;
    case ':': single(TOK_COLON); break;
    case ';': single(TOK_SEMICOLON); break;
    case '%': single(TOK_PERCENT); break;
    case '~': single(TOK_TILDE); break;
    case '^': single(TOK_CARET); break;
    case '-':
      token.SetKind(TOK_MINUS);
      token.Append('-');
      ReadCharChecked();
      break;
    case '!': pair(TOK_NOT, '=', TOK_NOT_EQUAL); break;
    case '=': pair(TOK_ASSIGN, '=', TOK_EQUAL); break;
    case '&': pair(TOK_BIT_AND, '&', TOK_LOGICAL_AND); break;
    case '|': pair(TOK_BIT_OR, '|', TOK_LOGICAL_OR); break;
    case '<': angle(TOK_LESS, TOK_LESS_EQUAL, TOK_SHIFT_LEFT); break;
    case '>': angle(TOK_GREATER, TOK_GREATER_EQUAL, TOK_SHIFT_RIGHT); break;
    case '/':
      ReadCharChecked();
      if (current_ == '*') {
        ok = ScanBlockComment(token);
      } else if (current_ == '/') {
        ScanLineComment(token);
      } else {
        token.SetKind(TOK_SLASH);
        token.Append('/');
      }
      break;
    case '.':
      ReadChar();
      if (current_ == '.') {
        token.SetKind(TOK_DOT_DOT);
        token.Append("..", 2);
        ReadCharChecked();
      } else if (IsDigit(current_)) {
        ok = ScanNumber(token, true);
      } else {
        token.SetKind(TOK_DOT);
        token.Append('.');
      }
      break;
    case '"': ok = ScanString(token); break;
    case '\'': ok = ScanChar(token); break;
    case '#': ScanDirective(token); break;
    case '$': ok = ScanIdentifier(token); break;
    default:
      if (IsDigit(c)) {
        ok = ScanNumber(token, false);
      } else if (IsLetter(c) || c == '_') {
        ok = ScanIdentifier(token);
      } else {
        ok = FailCharacter(kSyntaxError, c);
      }
      break;
  }

  if (ok && token.OutOfMemory()) ok = Fail(kOutOfMemory, "the script");
  if (!ok) {
    token.Clear();
    token.SetKind(TOK_EOF);
    token.SetText("EOF", 3);
  }
  return ok;
}

// A letter, '_' or '$' and then every letter, digit and '_'. An identifier
// that runs to the very end of the file is an ordinary token. A name that
// starts with '$' is never a keyword.
bool ScriptLexer::ScanIdentifier(ScriptToken& token) {
  const size_t start = next_ - 1;
  size_t end = next_;
  while (kIdent.ident[static_cast<unsigned char>(buffer_[end])]) ++end;  // the NUL behind the source stops it
  token.Append(buffer_ + start, end - start);
  column_ += static_cast<uint32_t>(end - next_);
  next_ = end;
  ReadChar();
  token.SetKind(buffer_[start] == '$' ? TOK_IDENTIFIER : KeywordKind(token.Text(), token.Length()));
  return true;
}

// Integer digits; then a '.' or a lowercase 'e' leads into the fraction,
// where digits follow and 'e' or 'E' starts the exponent, which needs a sign
// or a digit. An uppercase 'E' right behind the integer digits ends the
// number. A number that ends exactly at the end of the file is complete.
bool ScriptLexer::ScanNumber(ScriptToken& token, bool leadingPoint) {
  bool exponent = false;
  if (leadingPoint) {
    // ".5": a real whose text starts with the point.
    token.SetKind(TOK_REAL);
    token.Append('.');
  } else {
    token.SetKind(TOK_INTEGER);
    do {
      token.Append(static_cast<char>(current_));
      ReadChar();
    } while (IsDigit(current_));
    if (current_ == 'e' && (buffer_[next_] == '+' || buffer_[next_] == '-')) {
      // "1e-3": the exponent's sign follows at once.
      token.SetKind(TOK_REAL);
      exponent = true;
    } else if (current_ == '.' || current_ == 'e') {
      token.SetKind(TOK_REAL);
      token.Append(static_cast<char>(current_));
      ReadChar();
    } else {
      return true;
    }
  }

  if (!exponent) {
    while (IsDigit(current_)) {
      token.Append(static_cast<char>(current_));
      ReadChar();
    }
    if (current_ == '.') return Fail(kTwoPoints);
    if (current_ != 'e' && current_ != 'E') return true;
  }

  // Exponent: the marker, a sign or digit, then digits.
  token.Append(static_cast<char>(current_));
  ReadChar();
  if (atEnd_) return Fail(kEofInNumber);
  if (current_ != '+' && current_ != '-' && !IsDigit(current_)) return FailCharacter(kBadExponent, current_);
  const bool sign = !IsDigit(current_);
  token.Append(static_cast<char>(current_));
  ReadChar();
  if (sign && atEnd_) return Fail(kEofInNumber);
  while (IsDigit(current_)) {
    token.Append(static_cast<char>(current_));
    ReadChar();
  }
  return true;
}

// The characters between the double quotes. A backslash escapes the next
// character: "\n" is a line feed, "\t" a tab, any other character stands for
// itself. Line feeds inside are kept.
bool ScriptLexer::ScanString(ScriptToken& token) {
  token.SetKind(TOK_STRING);
  size_t run = next_;  // start of the plain characters not yet appended
  size_t i = next_;
  for (;;) {
    const char c = buffer_[i];
    if (c == '"') {
      token.Append(buffer_ + run, i - run);
      SkipTo(i + 1);
      return true;
    }
    if (c == '\\') {
      token.Append(buffer_ + run, i - run);
      if (i + 1 >= length_) {
        SkipTo(length_);
        return Fail(kEofInString);
      }
      const char e = buffer_[i + 1];
      if (e == 0) {
        SkipTo(i + 1);
        return FailCharacter(kSyntaxError, 0);
      }
      token.Append(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      i += 2;
      run = i;
      continue;
    }
    if (c == 0) {
      token.Append(buffer_ + run, i - run);
      if (i >= length_) {
        SkipTo(length_);
        return Fail(kEofInString);
      }
      SkipTo(i);
      return FailCharacter(kSyntaxError, 0);
    }
    ++i;
  }
}

// The constant as written, quotes included; a backslash keeps itself and the
// character behind it. The compiler takes the character after the opening
// quote as the value.
bool ScriptLexer::ScanChar(ScriptToken& token) {
  token.SetKind(TOK_CHAR);
  size_t i = next_;
  for (;;) {
    const char c = buffer_[i];
    if (c == '\'') {
      token.Append(buffer_ + next_ - 1, i + 1 - (next_ - 1));
      SkipTo(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < length_ && buffer_[i + 1] != 0) {
      i += 2;
      continue;
    }
    if (c == 0 || c == '\\') {
      if (c == '\\') ++i;
      token.Append(buffer_ + next_ - 1, i - (next_ - 1));
      if (i >= length_) {
        SkipTo(length_);
        return Fail(kEofInChar);
      }
      SkipTo(i);
      return FailCharacter(kSyntaxError, 0);
    }
    ++i;
  }
}

// From "/*" to the first '*' directly followed by '/'. The character behind
// every '*' is taken with it, so in " **/" the first star takes the second
// and the slash does not close the comment (" ***/" does). No nesting.
bool ScriptLexer::ScanBlockComment(ScriptToken& token) {
  token.SetKind(TOK_BLOCK_COMMENT);
  const size_t start = next_ - 2;  // the '/'
  size_t i = next_;                // behind the '*'
  for (;;) {
    if (i >= length_) {
      SkipTo(length_);
      return Fail(kEofInComment);
    }
    if (buffer_[i] == '*') {
      if (i + 1 >= length_) {
        SkipTo(length_);
        return Fail(kEofInComment);
      }
      if (buffer_[i + 1] == '/') {
        token.Append(buffer_ + start, i + 2 - start);
        SkipTo(i + 2);
        return true;
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

// From "//" to the line feed, which is taken with it (or to the end of the
// file). The text is the comment without its line feed.
void ScriptLexer::ScanLineComment(ScriptToken& token) {
  token.SetKind(TOK_LINE_COMMENT);
  const size_t start = next_ - 2;
  const void* lf = std::memchr(buffer_ + next_, '\n', length_ - next_);
  const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_) : length_;
  token.Append(buffer_ + start, end - start);
  SkipTo(end < length_ ? end + 1 : length_);
}

// A '#' runs to the end of its line; the line feed is taken with it. The line
// is classified by its start; "#checkpoint" keeps only what follows it. An
// unknown directive is noted in the log and read as a line comment.
void ScriptLexer::ScanDirective(ScriptToken& token) {
  const size_t start = next_ - 1;
  const void* lf = std::memchr(buffer_ + start, '\n', length_ - start);
  const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_) : length_;
  token.Append(buffer_ + start, end - start);
  SkipTo(end < length_ ? end + 1 : length_);

  token.SetKind(TOK_DIRECTIVE);
  for (const Directive& d : kDirectives) {
    const size_t n = std::strlen(d.prefix);
    if (token.Length() >= n && std::memcmp(token.Text(), d.prefix, n) == 0) {
      token.SetKind(d.kind);
      if (d.kind == TOK_CHECKPOINT) token.DropFront(static_cast<uint32_t>(n));
      return;
    }
  }
  Log("%s", kDirectiveNote);
  token.SetKind(TOK_LINE_COMMENT);
}
