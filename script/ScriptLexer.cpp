#include "script/ScriptLexer.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "platform/PageAdvice.h"
#include "platform/PathResolver.h"
#include "script/ScriptHash.h"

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
constexpr const char* kTooLarge = "%s is too large to compile: %llu bytes, %llu more than the %llu a source may have";
constexpr const char* kNotAFile = "%s is not a plain file";
constexpr const char* kOutOfMemory = "Out of memory while reading %s";
constexpr const char* kDirectiveNote =
    "These preprocessor instructions are not implemented in this version. They are treated like line comments.\n";

// Character classes, one table lookup for each question the scanners ask.
enum : uint8_t {
  kBlank = 1,       // ' ', '\t', '\n': only separate tokens
  kDigit = 2,
  kIdentStart = 4,  // letters and '_' ('$' starts a name too, but never a keyword)
  kIdentChar = 8,   // letters, digits and '_' (ASCII only; bytes from 128 up start no token)
};

constexpr bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// For a character that is a token by itself, the next characters that make
// it more than that one-character token: a second character ("==", "<=",
// "&&", ".."), a number (".5"), a comment ("//", "/*"), or the end of the
// file, which is noted behind some operators. Those go to ScanOther. One bit
// per kind of next character: next[n] & after[c] is nonzero when n ends the
// shortcut. Every character has kAnyNext, which every character that is no
// token by itself has after it: one test then rules both out.
enum : uint16_t {
  kDotNext = 1, kDigitNext = 2, kEqualNext = 4, kNulNext = 8, kAmpNext = 16, kBarNext = 32,
  kLessNext = 64, kGreaterNext = 128, kStarNext = 256, kSlashNext = 512, kAnyNext = 1024,
};

// Every table the token step reads, in one object, so that one register
// holds the address of them all.
struct CharTables {
  uint8_t cls[256] = {};     // the classes above
  uint8_t single[256] = {};  // the kind of a character that is a token by itself, else 0
  uint16_t next[256] = {};
  uint16_t after[256] = {};  // kAnyNext for a character that is no token by itself
  uint8_t space[256] = {};   // 1 for ' ', else 0

  constexpr void Single(char c, int32_t kind, uint16_t longer = 0) {
    if (kind <= 0 || kind > 255) throw "a kind the table cannot hold";  // stops the constant evaluation
    single[static_cast<unsigned char>(c)] = static_cast<uint8_t>(kind);
    after[static_cast<unsigned char>(c)] = longer;
  }
  constexpr CharTables() {
    for (int c = 0; c < 256; ++c) {
      next[c] = kAnyNext;
      after[c] = kAnyNext;
      uint8_t k = 0;
      if (c == ' ' || c == '\t' || c == '\n') k |= kBlank;
      if (IsDigitChar(c)) k |= kDigit | kIdentChar;
      if (IsLetter(c) || c == '_') k |= kIdentStart | kIdentChar;
      cls[c] = k;
    }
    space[static_cast<unsigned char>(' ')] = 1;
    Single('(', TOK_LPAREN);
    Single(')', TOK_RPAREN);
    Single('[', TOK_LBRACKET);
    Single(']', TOK_RBRACKET);
    Single('{', TOK_LBRACE);
    Single('}', TOK_RBRACE);
    Single('*', TOK_STAR);
    Single('+', TOK_PLUS);
    Single(',', TOK_COMMA);
    Single(':', TOK_COLON);
    Single(';', TOK_SEMICOLON);
    Single('%', TOK_PERCENT);
    Single('~', TOK_TILDE);
    Single('^', TOK_CARET);
    // These are one-character tokens unless the next character makes them
    // something else.
    Single('.', TOK_DOT, kDotNext | kDigitNext);
    Single('=', TOK_ASSIGN, kEqualNext | kNulNext);
    Single('!', TOK_NOT, kEqualNext | kNulNext);
    Single('&', TOK_BIT_AND, kAmpNext | kNulNext);
    Single('|', TOK_BIT_OR, kBarNext | kNulNext);
    Single('<', TOK_LESS, kEqualNext | kLessNext);
    Single('>', TOK_GREATER, kEqualNext | kGreaterNext);
    Single('-', TOK_MINUS, kNulNext);
    Single('/', TOK_SLASH, kStarNext | kSlashNext | kNulNext);
    next[static_cast<unsigned char>('.')] |= kDotNext;
    for (int c = '0'; c <= '9'; ++c) next[c] |= kDigitNext;
    next[static_cast<unsigned char>('=')] |= kEqualNext;
    next[0] |= kNulNext;
    next[static_cast<unsigned char>('&')] |= kAmpNext;
    next[static_cast<unsigned char>('|')] |= kBarNext;
    next[static_cast<unsigned char>('<')] |= kLessNext;
    next[static_cast<unsigned char>('>')] |= kGreaterNext;
    next[static_cast<unsigned char>('*')] |= kStarNext;
    next[static_cast<unsigned char>('/')] |= kSlashNext;
  }
};
constexpr CharTables kTables;

inline uint8_t ClassOf(char c) { return kTables.cls[static_cast<unsigned char>(c)]; }
inline bool IsDigit(char c) { return (ClassOf(c) & kDigit) != 0; }

// Keywords are found by the name's own hash, which the scan takes anyway:
// a few of its bits pick a slot (no two keywords share one), and only a
// name whose whole hash is the slot keyword's is compared with it.
struct KeywordSlot {
  uint64_t lo = 0, hi = 0;  // the keyword's bytes, zero-filled
  uint32_t hash = 0;
  uint32_t length = 0;      // 0: no keyword has this slot
  int32_t kind = TOK_IDENTIFIER;
};

constexpr size_t kKeywordSlots = 128;

struct KeywordTable {
  KeywordSlot slot[kKeywordSlots] = {};
  uint32_t shift = 0;  // the slot is (hash >> shift) % kKeywordSlots

  constexpr KeywordTable() {
    for (; shift + std::bit_width(kKeywordSlots - 1) <= 32; ++shift) {
      if (Fill()) return;
      for (KeywordSlot& s : slot) s = KeywordSlot();
    }
    throw "no bits of the name hash give every keyword its own slot";  // stops the constant evaluation
  }
  constexpr size_t SlotOf(uint32_t hash) const { return (hash >> shift) & (kKeywordSlots - 1); }

private:
  constexpr bool Fill() {
    const struct {
      const char* text;
      int32_t kind;
    } keywords[] = {
        {"var", TOK_VAR},         {"typedef", TOK_TYPEDEF}, {"func", TOK_FUNC},       {"extern", TOK_EXTERN},
        {"export", TOK_EXPORT},   {"struct", TOK_STRUCT},   {"class", TOK_CLASS},     {"method", TOK_METHOD},
        {"new", TOK_NEW},         {"delete", TOK_DELETE},   {"if", TOK_IF},           {"else", TOK_ELSE},
        {"while", TOK_WHILE},     {"return", TOK_RETURN},   {"FOO", TOK_FOO},         {"true", TOK_TRUE},
        {"false", TOK_FALSE},     {"assert", TOK_ASSERT},   {"include", TOK_INCLUDE}, {"message", TOK_MESSAGE},
        {"interface", TOK_INTERFACE}, {"send", TOK_SEND},   {"casti", TOK_CASTI},     {"castf", TOK_CASTF},
    };
    for (const auto& k : keywords) {
      size_t n = 0;
      ScriptNameHasher hasher;
      for (; k.text[n]; ++n) hasher.Add(static_cast<unsigned char>(k.text[n]));
      if (n > 9) throw "a keyword longer than KeywordKind compares";
      const uint32_t hash = hasher.Finish(static_cast<uint32_t>(n));
      KeywordSlot& s = slot[SlotOf(hash)];
      if (s.length != 0) return false;
      for (size_t i = 0; i < n; ++i) {
        const uint64_t byte = static_cast<unsigned char>(k.text[i]);
        if (i < 8)
          s.lo |= byte << (8 * i);
        else
          s.hi |= byte << (8 * (i - 8));
      }
      s.hash = hash;
      s.length = static_cast<uint32_t>(n);
      s.kind = k.kind;
    }
    return true;
  }
};
constexpr KeywordTable kKeywords;

// The bytes of a name are read as little-endian words.
static_assert(std::endian::native == std::endian::little);

// The bytes of w that are '"', '\\' or NUL, as the top bit of each such byte
// (the lowest one marked is exact; bytes above it may be marked falsely).
inline uint64_t StringStops(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t quote = w ^ (kOnes * '"');
  const uint64_t backslash = w ^ (kOnes * '\\');
  return ((quote - kOnes) & ~quote & kHighs) | ((backslash - kOnes) & ~backslash & kHighs) |
         ((w - kOnes) & ~w & kHighs);
}

// The keyword kind of a name of this length whose hash is that of the
// slot's keyword, else TOK_IDENTIFIER. t is read 9 bytes far (the source's
// padding allows it).
inline int32_t KeywordKind(const KeywordSlot& k, const char* t, size_t length) {
  uint64_t lo;
  std::memcpy(&lo, t, 8);
  if (length < 8) lo &= ~uint64_t{0} >> (64 - 8 * length);
  const uint64_t hi = length > 8 ? static_cast<unsigned char>(t[8]) : 0;
  const bool same = (k.length == length) & (lo == k.lo) & (hi == k.hi);
  return same ? k.kind : TOK_IDENTIFIER;
}

struct Directive {
  const char* prefix;
  uint32_t length;
  int32_t kind;
};

constexpr Directive kDirectives[] = {
    {"#checkpoint", 11, TOK_CHECKPOINT}, {"#breakpoint", 11, TOK_BREAKPOINT}, {"#trace_on", 9, TOK_TRACE_ON},
    {"#trace_off", 10, TOK_TRACE_OFF},   {"#step_on", 8, TOK_STEP_ON},        {"#step_off", 9, TOK_STEP_OFF},
};

}  // namespace

ScriptLexer::ScriptLexer(MemoryBlock* block) : block_(block) {}

ScriptLexer::~ScriptLexer() { Close(); }

void ScriptLexer::Close() {
  // The reading position stays where it was (a failed open reports it).
  const uint32_t column = Column();
  FreeFrom(block_, buffer_);
  buffer_ = nullptr;
  length_ = 0;
  pos_ = 0;
  unusualFrom_ = 0;
  lineStart_ = size_t{1} - column;  // Column() gives `column` again at position 0
}

char* ScriptLexer::AllocSource(size_t bytes) {
  return static_cast<char*>(AllocFrom(block_, bytes + 1 + kPadding));
}

char* ScriptLexer::GrowSource(char* buffer, size_t bytes) {
  return static_cast<char*>(ReallocFrom(block_, buffer, bytes + 1 + kPadding));
}

bool ScriptLexer::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
  failed_ = true;
  unusualFrom_ = 0;
  return false;
}

bool ScriptLexer::FailTooLarge(const char* name, uint64_t bytes) {
  return Fail(kTooLarge, name, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(bytes - maxSource_), static_cast<unsigned long long>(maxSource_));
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
  failed_ = false;
  errorText_[0] = 0;
  // A source saved with Windows line endings reads like the LF one.
  length_ = platform::StripCarriageReturns(buffer_, length_);
  std::memset(buffer_ + length_, 0, 1 + kPadding);
  SetLine(1, 0);
  pos_ = 0;
  givenBack_ = 0;
  giveBackAt_ = length_ >= kGiveBackFrom ? kGiveBackStep : SIZE_MAX;
  unusualFrom_ = giveBackAt_;
  Arrive(0);
  if (AtEnd()) return Fail(kEmptyFile, name);
  return true;
}

bool ScriptLexer::OpenText(int32_t fileIndex, const char* name, const char* text, size_t length) {
  Close();
  failed_ = false;
  identity_ = platform::FileIdentity();
  if (length > maxSource_) return FailTooLarge(name, length);
  buffer_ = AllocSource(length);
  if (!buffer_) return Fail(kOutOfMemory, name);
  if (length) std::memcpy(buffer_, text, length);
  length_ = length;
  return Start(fileIndex, name);
}

bool ScriptLexer::Open(int32_t fileIndex, const char* path) {
  Close();
  failed_ = false;
  identity_ = platform::FileIdentity();
  // A device or a pipe has no size to check and may never end: the file
  // layer refuses one before anything waits on it. A plain file past the
  // setting is refused before it is read.
  const char* refused = nullptr;
  FILE* file = platform::OpenFile(path, "rb", &refused);
  if (!file) return Fail(refused != nullptr ? kNotAFile : kCannotOpen, path);
  struct stat st;
  const char* error = nullptr;
  if (::fstat(::fileno(file), &st) != 0)
    error = kCannotOpen;
  else if (!S_ISREG(st.st_mode))
    error = kNotAFile;
  else if (static_cast<uint64_t>(st.st_size) > maxSource_) {
    std::fclose(file);
    return FailTooLarge(path, static_cast<uint64_t>(st.st_size));
  }
  if (error) {
    std::fclose(file);
    return Fail(error, path);
  }
  identity_ = platform::IdentityOf(st);
  // Read in one go into room for the size taken beforehand and a byte more,
  // growing only when the file grew meanwhile (the read then does not stop
  // short).
  size_t capacity = static_cast<size_t>(st.st_size) + 1;
  size_t used = 0;
  buffer_ = AllocSource(capacity);
  if (!buffer_) error = kOutOfMemory;
  // The read fills the room whole: its pages are brought in in one go
  // rather than faulted in one by one as the copy reaches them.
  if (buffer_ && capacity >= kPrefaultFrom) platform::PrefaultForWrite(buffer_, capacity);
  while (!error) {
    used += std::fread(buffer_ + used, 1, capacity - used, file);
    if (used < capacity) {
      if (std::ferror(file)) error = kCannotOpen;
      break;
    }
    if (capacity > maxSource_) break;
    capacity = std::min<size_t>(capacity * 2, maxSource_ + 1);
    char* grown = GrowSource(buffer_, capacity);
    if (!grown) {
      error = kOutOfMemory;
      break;
    }
    buffer_ = grown;
  }
  std::fclose(file);
  if (!error && used > maxSource_) {
    Close();
    return FailTooLarge(path, used);
  }
  if (error) {
    Close();
    return Fail(error, path);
  }
  length_ = used;
  return Start(fileIndex, path);
}

void ScriptLexer::MoveTo(size_t end) {
  // The lookahead's own line feed was counted when it was reached.
  const char* p = buffer_ + pos_ + 1;
  const char* stop = buffer_ + end + 1;  // buffer_[end] is read too
  uint32_t line = line_;
  size_t lineStart = lineStart_;
  while (p < stop) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(stop - p));
    if (!lf) break;
    p = static_cast<const char*>(lf) + 1;
    ++line;
    lineStart = static_cast<size_t>(p - buffer_);
  }
  SetLine(line, lineStart);
  pos_ = end;
}

void ScriptLexer::GiveBackBehind(size_t pos) {
  // The lexer never reads behind the line it is on: the whole pages of a
  // large source behind that line go back to the system as it is compiled.
  const size_t keep = lineStart_;
  if (keep > givenBack_) {
    platform::GiveBackPages(buffer_ + givenBack_, keep - givenBack_);
    // The page the line starts on stays, and goes with the next step.
    const uintptr_t page = 4096;
    const uintptr_t kept = (reinterpret_cast<uintptr_t>(buffer_) + keep) / page * page;
    givenBack_ = std::max(givenBack_, static_cast<size_t>(kept - reinterpret_cast<uintptr_t>(buffer_)));
  }
  giveBackAt_ = pos + kGiveBackStep;
  unusualFrom_ = giveBackAt_;
}

void ScriptLexer::NoteEndAfter(size_t end) const {
  if (end >= length_) Log("Unknown Error\n");
}

void ScriptLexer::SetText(ScriptToken& token, size_t start, size_t end) const {
  const size_t n = end - start;
  if (n < ScriptToken::kInlineSize)
    token.SetShortText(buffer_ + start, n);  // the padding keeps the copy inside the buffer
  else
    token.SetText(buffer_ + start, n);
}

// A letter, '_' or '$' and then every letter, digit and '_', hashed on the
// way. An identifier that runs to the very end of the file is an ordinary
// token. Out of line, reached by a jump from the token step, which then
// stays a small function that saves few registers.
[[gnu::noinline]] bool ScriptLexer::ScanIdentifier(ScriptToken& token, size_t start) {
  const char* const t = buffer_ + start;
  ScriptNameHasher hasher;
  const char* p = t;
  size_t c = static_cast<unsigned char>(*p);
  // The NUL behind the source stops the scan. Every character is hashed: a
  // name of the significant length or more is hashed again out of line.
  do {
    hasher.Add(static_cast<unsigned char>(c));
    c = static_cast<unsigned char>(*++p);
  } while (kTables.cls[c] & kIdentChar);
  const size_t n = static_cast<size_t>(p - t);
  if (n >= ScriptToken::kInlineSize) [[unlikely]]
    return LongName(token, t, n);
  const uint32_t hash = hasher.Finish(static_cast<uint32_t>(n));
  if (kKeywords.slot[kKeywords.SlotOf(hash)].hash == hash) [[unlikely]]
    return KeywordToken(token, t, n, hash);
  SetName(token, TOK_IDENTIFIER, hash, t, n);
  return true;
}

// A name whose hash is that of the slot's keyword: the keyword's token if
// the bytes are the keyword's too. Out of line, so that the common name's
// scan keeps few values.
[[gnu::noinline]] bool ScriptLexer::KeywordToken(ScriptToken& token, const char* t, size_t n, uint32_t hash) {
  SetName(token, KeywordKind(kKeywords.slot[kKeywords.SlotOf(hash)], t, n), hash, t, n);
  return true;
}

// Sets a short name's token and steps behind it.
inline void ScriptLexer::SetName(ScriptToken& token, int32_t kind, uint32_t hash, const char* t, size_t n) {
  // The lexer first: the token's text might alias it.
  const size_t end = static_cast<size_t>(t + n - buffer_);
  ArriveAt(end, static_cast<unsigned char>(t[n]));
  token.SetShortName(kind, hash, t, n);  // the padding keeps the copy inside the buffer
}

// A name of kInlineSize characters or more: its significant part hashed,
// its text taken out of line. No keyword is that long.
[[gnu::noinline]] bool ScriptLexer::LongName(ScriptToken& token, const char* t, size_t n) {
  const size_t significant = std::min<size_t>(n, ScriptName::kSignificantLength);
  ScriptNameHasher hasher;
  for (size_t i = 0; i < significant; ++i) hasher.Add(static_cast<unsigned char>(t[i]));
  token.SetHash(hasher.Finish(static_cast<uint32_t>(significant)));
  token.SetKind(TOK_IDENTIFIER);
  const size_t start = static_cast<size_t>(t - buffer_);
  Arrive(start + n);
  return LongText(token, start, n);
}

// The text of a long name, which alone may outgrow the token's room.
[[gnu::noinline]] bool ScriptLexer::LongText(ScriptToken& token, size_t start, size_t n) {
  token.SetText(buffer_ + start, n);
  return Finish(token, true);
}

// The end of a token that may have run out of memory or failed: a text cut
// short is fatal, and a fatal error leaves the end-of-file token.
bool ScriptLexer::Finish(ScriptToken& token, bool ok) {
  if (ok && token.OutOfMemory()) [[unlikely]]
    ok = Fail(kOutOfMemory, "the script");
  if (!ok) [[unlikely]] {
    token.Clear();
    token.SetKind(TOK_EOF);
    token.SetText("EOF", 3);
  }
  return ok;
}

// The token asked for after a fatal error or with no source: the end of the
// file, at the reading position.
[[gnu::noinline]] bool ScriptLexer::NoSource(ScriptToken& token) {
  token.Clear();
  token.SetStart(line_, Column());
  token.SetKind(TOK_EOF);
  token.SetText("EOF", 3);
  return !failed_;
}

// A token of the one character c at pos, next the character behind it. Out
// of line, reached by a jump, so that the token step keeps few values.
[[gnu::noinline]] bool ScriptLexer::SingleToken(ScriptToken& token, size_t pos, size_t c, size_t next) {
  // The lexer first: the token's text might alias it.
  ArriveAt(pos + 1, static_cast<unsigned char>(next));
  token.SetSingle(kTables.single[c], static_cast<char>(c));
  return true;
}

// The token that starts at pos (the NUL behind the source at the end), or
// the blanks before it.
// One-character tokens and names, most of a source, take the short way;
// a name and every other token leave by a jump to their scanner.
[[gnu::always_inline]] inline bool ScriptLexer::TokenAt(ScriptToken& token, const char* b, size_t pos) {
  // Both read before the token is written to, which might alias them. The
  // character behind is read even at the end: the padding holds it.
  const unsigned char c = static_cast<unsigned char>(b[pos]);
  const unsigned char next = static_cast<unsigned char>(b[pos + 1]);
  token.SetStart(startBase_ + (static_cast<uint64_t>(pos) << 32));
  if (!(kTables.after[c] & kTables.next[next])) return SingleToken(token, pos, c, next);
  const uint8_t cls = kTables.cls[c];
  // Blanks past the one space the token step passes over go the long way,
  // which sets the start again.
  if (cls & kBlank) return TokenAfterBlanks(token);
  if (cls & kIdentStart) return ScanIdentifier(token, pos);
  if (cls & kDigit) return ScanNumber(token, pos);
  // The end of the file goes there too.
  return ScanOther(token, pos);
}

// The token step when blanks other than one space come first (a line's end
// and indent), or when the step is not the ordinary one: the source's pages
// behind are due to go back, the lexer failed or has no source.
[[gnu::noinline]] bool ScriptLexer::TokenAfterBlanks(ScriptToken& token) {
  if (failed_ || !buffer_) [[unlikely]]
    return NoSource(token);
  const char* const b = buffer_;
  // The lookahead; a line feed there is counted already.
  size_t pos = pos_;
  if (ClassOf(b[pos]) & kBlank) {
    // Locals, so the loop keeps them in registers.
    uint32_t line = line_;
    size_t lineStart = lineStart_;
    for (;;) {
      // Steps off the blank and over the spaces behind it, eight at a time
      // (the padding behind the source keeps the word inside the buffer).
      uint64_t w;
      std::memcpy(&w, b + pos + 1, 8);
      const uint64_t x = w ^ 0x2020202020202020ull;
      pos += 1 + (x ? static_cast<size_t>(std::countr_zero(x)) / 8 : 8);
      const char c = b[pos];
      if (c == '\n') {
        ++line;
        lineStart = pos + 1;
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    SetLine(line, lineStart);
  }
  if (pos >= giveBackAt_) [[unlikely]]
    return GiveBackAndTokenAt(token, pos);
  return TokenAt(token, b, pos);
}

// The token at pos once the source's pages behind are handed back. Out of
// line, so that the blanks' step saves no registers for the call.
[[gnu::noinline]] bool ScriptLexer::GiveBackAndTokenAt(ScriptToken& token, size_t pos) {
  GiveBackBehind(pos);
  return TokenAt(token, buffer_, pos);
}

// The token step. Every way out is a jump to the function that finishes the
// token, so this one saves no registers.
bool ScriptLexer::NextToken(ScriptToken& token) {
  size_t pos = pos_;
  // One compare rules out a failed lexer, a missing source and pages due to
  // go back.
  if (pos >= unusualFrom_) [[unlikely]]
    return TokenAfterBlanks(token);
  const char* const b = buffer_;
  // One space alone between two tokens, the common case, is stepped over
  // without a branch; any other blank goes the long way, from the lookahead.
  pos += kTables.space[static_cast<unsigned char>(b[pos])];
  return TokenAt(token, b, pos);
}

// Every token but a name and a one-character one: operators that may take a
// second character, numbers, texts, comments and directives. Kept out of the
// token step so that the common tokens' path stays short.
[[gnu::noinline]] bool ScriptLexer::ScanOther(ScriptToken& token, size_t pos) {
  pos_ = pos;
  token.Clear();
  if (pos >= length_) {
    token.SetKind(TOK_EOF);
    token.SetText("EOF", 3);
    return true;
  }
  const char* const b = buffer_;
  const char c = b[pos];
  bool ok = true;
  auto single = [&](int32_t kind) {
    token.SetKind(kind);
    SetText(token, pos, pos + 1);
    Arrive(pos + 1);
  };
  // A one-character operator that becomes a two-character one when `second`
  // follows directly; the end of the file behind the first is noted.
  auto pair = [&](int32_t kind, char second, int32_t pairKind) {
    if (b[pos + 1] == second) {
      token.SetKind(pairKind);
      SetText(token, pos, pos + 2);
      Arrive(pos + 2);
    } else {
      NoteEndAfter(pos + 1);
      single(kind);
    }
  };
  // '<' and '>': either '=' or the character doubled follows.
  auto angle = [&](int32_t kind, int32_t equalKind, int32_t doubleKind) {
    const char next = b[pos + 1];
    if (next == '=' || next == c) {
      token.SetKind(next == '=' ? equalKind : doubleKind);
      SetText(token, pos, pos + 2);
      Arrive(pos + 2);
    } else {
      single(kind);
    }
  };

  switch (c) {
    case '-':
      NoteEndAfter(pos + 1);
      single(TOK_MINUS);
      break;
    case '!': pair(TOK_NOT, '=', TOK_NOT_EQUAL); break;
    case '=': pair(TOK_ASSIGN, '=', TOK_EQUAL); break;
    case '&': pair(TOK_BIT_AND, '&', TOK_LOGICAL_AND); break;
    case '|': pair(TOK_BIT_OR, '|', TOK_LOGICAL_OR); break;
    case '<': angle(TOK_LESS, TOK_LESS_EQUAL, TOK_SHIFT_LEFT); break;
    case '>': angle(TOK_GREATER, TOK_GREATER_EQUAL, TOK_SHIFT_RIGHT); break;
    case '/':
      NoteEndAfter(pos + 1);
      if (b[pos + 1] == '*') {
        ok = ScanBlockComment(token);
      } else if (b[pos + 1] == '/') {
        ScanLineComment(token);
      } else {
        single(TOK_SLASH);
      }
      break;
    case '.':
      if (b[pos + 1] == '.') {
        token.SetKind(TOK_DOT_DOT);
        SetText(token, pos, pos + 2);
        NoteEndAfter(pos + 2);
        Arrive(pos + 2);
      } else if (IsDigit(b[pos + 1])) {
        ok = ScanNumberRest(token, pos, true);
      } else {
        single(TOK_DOT);
      }
      break;
    case '"': ok = ScanString(token); break;
    case '\'': ok = ScanChar(token); break;
    case '#': ScanDirective(token); break;
    case '$': ok = ScanIdentifier(token, pos); break;
    default: ok = FailCharacter(kSyntaxError, static_cast<unsigned char>(c)); break;
  }
  return Finish(token, ok);
}

// A number that starts with a digit. An integer, and a real with a point
// and digits only, are read here; every other number goes the whole way.
[[gnu::noinline]] bool ScriptLexer::ScanNumber(ScriptToken& token, size_t start) {
  const char* const b = buffer_;
  size_t i = start + 1;
  while (IsDigit(b[i])) ++i;
  char c = b[i];
  int32_t kind = TOK_INTEGER;
  if (c == '.') {
    ++i;
    while (IsDigit(b[i])) ++i;
    c = b[i];
    kind = TOK_REAL;
  }
  // An uppercase 'E' right behind the integer digits ends the number, but
  // the whole way decides that too.
  if (c == '.' || c == 'e' || c == 'E' || i - start >= ScriptToken::kInlineSize) [[unlikely]]
    return ScanWholeNumber(token, start);
  ArriveAt(i, static_cast<unsigned char>(c));  // the lexer first: the token's text might alias it
  token.SetShort(kind, b + start, i - start);  // the padding keeps the copy inside the buffer
  return true;
}

// A number that starts with a digit, read the whole way.
[[gnu::noinline]] bool ScriptLexer::ScanWholeNumber(ScriptToken& token, size_t start) {
  token.Clear();
  return Finish(token, ScanNumberRest(token, start, false));
}

// Integer digits; then a '.' or a lowercase 'e' leads into the fraction,
// where digits follow and 'e' or 'E' starts the exponent, which needs a sign
// or a digit. An uppercase 'E' right behind the integer digits ends the
// number. A number that ends exactly at the end of the file is complete.
// The text is the number as written, so it is found first and copied once.
bool ScriptLexer::ScanNumberRest(ScriptToken& token, size_t start, bool leadingPoint) {
  const char* const b = buffer_;
  size_t i;
  bool exponent = false;
  if (leadingPoint) {
    // ".5": a real whose text starts with the point.
    i = start + 1;
  } else {
    i = start + 1;
    while (IsDigit(b[i])) ++i;
    if (b[i] == 'e' && (b[i + 1] == '+' || b[i + 1] == '-')) {
      // "1e-3": the exponent's sign follows at once.
      exponent = true;
    } else if (b[i] == '.' || b[i] == 'e') {
      ++i;
    } else {
      token.SetKind(TOK_INTEGER);
      SetText(token, start, i);
      Arrive(i);
      return true;
    }
  }
  token.SetKind(TOK_REAL);

  bool done = false;
  if (!exponent) {
    while (IsDigit(b[i])) ++i;
    if (b[i] == '.') {
      Arrive(i);
      return Fail(kTwoPoints);
    }
    done = b[i] != 'e' && b[i] != 'E';
  }

  if (!done) {
    // Exponent: the marker, a sign or digit, then digits.
    ++i;
    if (i >= length_) {
      Arrive(length_);
      return Fail(kEofInNumber);
    }
    const char c = b[i];
    if (c != '+' && c != '-' && !IsDigit(c)) {
      Arrive(i);
      return FailCharacter(kBadExponent, static_cast<unsigned char>(c));
    }
    ++i;
    if (!IsDigit(c) && i >= length_) {
      Arrive(length_);
      return Fail(kEofInNumber);
    }
    while (IsDigit(b[i])) ++i;
  }
  SetText(token, start, i);
  Arrive(i);
  return true;
}

// The index of the first '"', backslash or NUL from i on, eight bytes at a
// time: the NUL behind the source ends the search, and the padding keeps
// every word read inside the buffer.
size_t ScriptLexer::NextQuoteEscapeOrNul(size_t i) const {
  for (;;) {
    uint64_t w;
    std::memcpy(&w, buffer_ + i, 8);
    if (const uint64_t stops = StringStops(w)) return i + static_cast<size_t>(std::countr_zero(stops)) / 8;
    i += 8;
  }
}

// The characters between the double quotes. A backslash escapes the next
// character: "\n" is a line feed, "\t" a tab, any other character stands for
// itself. Line feeds inside are kept.
bool ScriptLexer::ScanString(ScriptToken& token) {
  token.SetKind(TOK_STRING);
  size_t run = pos_ + 1;  // start of the plain characters not yet appended
  size_t i = run;
  for (;;) {
    i = NextQuoteEscapeOrNul(i);
    const char c = buffer_[i];
    if (c == '"') {
      token.Append(buffer_ + run, i - run);
      MoveTo(i + 1);
      return true;
    }
    if (c == '\\') {
      token.Append(buffer_ + run, i - run);
      if (i + 1 >= length_) {
        MoveTo(length_);
        return Fail(kEofInString);
      }
      const char e = buffer_[i + 1];
      if (e == 0) {
        MoveTo(i + 1);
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
        MoveTo(length_);
        return Fail(kEofInString);
      }
      MoveTo(i);
      return FailCharacter(kSyntaxError, 0);
    }
  }
}

// The constant as written, quotes included; a backslash keeps itself and the
// character behind it. The compiler takes the character after the opening
// quote as the value.
bool ScriptLexer::ScanChar(ScriptToken& token) {
  token.SetKind(TOK_CHAR);
  const size_t start = pos_;
  size_t i = start + 1;
  for (;;) {
    const char c = buffer_[i];
    if (c == '\'') {
      SetText(token, start, i + 1);
      MoveTo(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < length_ && buffer_[i + 1] != 0) {
      i += 2;
      continue;
    }
    if (c == 0 || c == '\\') {
      if (c == '\\') ++i;
      SetText(token, start, i);
      if (i >= length_) {
        MoveTo(length_);
        return Fail(kEofInChar);
      }
      MoveTo(i);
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
  const size_t start = pos_;  // the '/'
  size_t i = start + 2;       // behind the '*'
  for (;;) {
    const void* star = std::memchr(buffer_ + i, '*', length_ - i);
    if (!star) {
      MoveTo(length_);
      return Fail(kEofInComment);
    }
    i = static_cast<size_t>(static_cast<const char*>(star) - buffer_);
    if (i + 1 >= length_) {
      MoveTo(length_);
      return Fail(kEofInComment);
    }
    if (buffer_[i + 1] == '/') {
      token.SetText(buffer_ + start, i + 2 - start);
      MoveTo(i + 2);
      return true;
    }
    i += 2;
  }
}

// From "//" to the line feed, which is taken with it (or to the end of the
// file). The text is the comment without its line feed.
void ScriptLexer::ScanLineComment(ScriptToken& token) {
  token.SetKind(TOK_LINE_COMMENT);
  const size_t start = pos_;
  const void* lf = std::memchr(buffer_ + start + 2, '\n', length_ - start - 2);
  const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_) : length_;
  SetText(token, start, end);
  MoveTo(end < length_ ? end + 1 : length_);
}

// A '#' runs to the end of its line; the line feed is taken with it. The line
// is classified by its start; "#checkpoint" keeps only what follows it. An
// unknown directive is noted in the log and read as a line comment.
void ScriptLexer::ScanDirective(ScriptToken& token) {
  const size_t start = pos_;
  const void* lf = std::memchr(buffer_ + start, '\n', length_ - start);
  const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_) : length_;
  MoveTo(end < length_ ? end + 1 : length_);

  const char* text = buffer_ + start;
  const size_t length = end - start;
  for (const Directive& d : kDirectives) {
    if (length >= d.length && std::memcmp(text, d.prefix, d.length) == 0) {
      token.SetKind(d.kind);
      const size_t skip = d.kind == TOK_CHECKPOINT ? d.length : 0;
      SetText(token, start + skip, end);
      return;
    }
  }
  Log("%s", kDirectiveNote);
  token.SetKind(TOK_LINE_COMMENT);
  SetText(token, start, end);
}
