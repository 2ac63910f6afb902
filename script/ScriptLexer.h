#pragma once
// Cuts one script source (".bnd") into tokens for the compiler.
//
// The whole source is read into one buffer when it is opened, the carriage
// return of every CR LF pair is dropped there (a file saved with Windows line
// endings lexes exactly like the LF one), and the lexer then walks the buffer
// with one character of lookahead. Each token is found by scanning ahead from
// its first character and its text is copied once; an identifier is hashed in
// the same pass. The only allocations are the buffer and the token's text
// when it outgrows its inline room.
//
// Positions: every character read advances the column; a line feed advances
// the line and puts the column back to 1. Line() and Column() give the
// reading position (the column behind the lookahead character); each token
// also records the line and column of its own first character, which is the
// better place to point a diagnostic at. The lexer keeps the line and where
// it starts, so a column costs nothing until it is asked for.
//
// A fatal error (a character no token starts with, a constant or number cut
// off by the end of the file, an empty source) stops the lexer: NextToken
// returns false, the token is the end-of-file token, and ErrorText() holds
// the message. The lexer does not log it; the caller reports it and ends the
// compilation. Two notes are logged and lexing goes on: "Unknown Error" when
// the file ends right behind an operator that may take a second character,
// and the note on a directive this version does not implement.
#include <cstddef>
#include <cstdint>

#include "platform/FileIdentity.h"
#include "script/ScriptToken.h"

class MemoryBlock;

class ScriptLexer {
public:
  // The largest source file a compilation takes unless told otherwise: far
  // above any script the game has (about three million lines of code as
  // the game writes it), far below what would strain the memory.
  static constexpr size_t kDefaultMaxSourceSize = size_t{64} << 20;

  // The buffer comes from block; without one it comes from the system heap.
  explicit ScriptLexer(MemoryBlock* block = nullptr);
  ~ScriptLexer();
  ScriptLexer(const ScriptLexer&) = delete;
  ScriptLexer& operator=(const ScriptLexer&) = delete;

  // Sources of more bytes than this are refused when opened (a setting of
  // the compilation; kDefaultMaxSourceSize until set).
  void SetMaxSourceSize(size_t bytes) { maxSource_ = bytes; }

  // Reads the file (backslashes and letter case resolved) and the first
  // character. fileIndex is where the compiler registered the file's name.
  // False with ErrorText() set when the file cannot be read, is empty, is
  // not a plain file (a device or a pipe) or is larger than the setting;
  // the last two are refused before anything is read.
  bool Open(int32_t fileIndex, const char* path);
  // The same over a source held in memory; name stands in for the path in
  // messages. The text is copied.
  bool OpenText(int32_t fileIndex, const char* name, const char* text, size_t length);
  // Releases the source. Safe to call more than once.
  void Close();
  // The file the last successful Open read (its device and inode); empty
  // after OpenText.
  const platform::FileIdentity& Identity() const { return identity_; }

  // Clears the token and fills it with the next one: kind, text and start.
  // Afterwards the lookahead is the first character behind the token.
  // Comments and directives are returned as tokens too (the compiler skips
  // them, see IsSkippedToken). At the end the kind is TOK_EOF, text "EOF",
  // as often as it is asked for. False after a fatal error.
  bool NextToken(ScriptToken& token);

  uint32_t Line() const { return line_; }
  uint32_t Column() const { return static_cast<uint32_t>(Next() - lineStart_ + 1); }
  int32_t FileIndex() const { return fileIndex_; }
  // Count of characters read.
  size_t Position() const { return Next(); }
  int Current() const { return AtEnd() ? 0 : static_cast<unsigned char>(buffer_[pos_]); }
  bool AtEnd() const { return pos_ >= length_; }
  bool IsOpen() const { return buffer_ != nullptr; }

  bool Failed() const { return failed_; }
  const char* ErrorText() const { return errorText_; }

private:
  // Readable bytes behind the source's end (all NUL), so a short token's text
  // is taken with one fixed-size copy.
  static constexpr size_t kPadding = ScriptToken::kInlineSize;
  // Sources from this size on give the pages behind the lexer back to the
  // system, every step of this many bytes: a source of a few MiB is then
  // no longer held whole beside the code it compiles to. A step is well
  // past the few dozen pages below which the system forgets them one page
  // at a time, which costs far more than the whole step.
  static constexpr size_t kGiveBackFrom = size_t{1} << 20;
  static constexpr size_t kGiveBackStep = size_t{256} << 10;
  // Sources from this size on are read into room whose pages are brought
  // in before the read.
  static constexpr size_t kPrefaultFrom = size_t{64} << 10;

  bool Start(int32_t fileIndex, const char* name);
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Refuses a source of bytes past the setting, saying by how much.
  bool FailTooLarge(const char* name, uint64_t bytes);
  bool FailCharacter(const char* format, int c);
  // Allocates the source buffer: room for `bytes` and the padding.
  char* AllocSource(size_t bytes);
  char* GrowSource(char* buffer, size_t bytes);
  // Index behind the last character read.
  size_t Next() const { return pos_ < length_ ? pos_ + 1 : length_; }
  // Makes buffer_[end] the lookahead, counting the line feeds read on the way.
  void MoveTo(size_t end);
  // The same when no line feed lies between the lookahead and end.
  void Arrive(size_t end) { ArriveAt(end, static_cast<unsigned char>(buffer_[end])); }
  // The same when the caller has read c = buffer_[end] already.
  void ArriveAt(size_t end, unsigned char c) {
    pos_ = end;
    if (c == '\n') SetLine(line_ + 1, end + 1);
  }
  // The reading position is on a new line, which starts at lineStart.
  void SetLine(uint32_t line, size_t lineStart) {
    line_ = line;
    lineStart_ = lineStart;
    startBase_ = line - (static_cast<uint64_t>(lineStart - 1) << 32);
  }
  // The "Unknown Error" note when a token that may take a second character
  // ends the file.
  void NoteEndAfter(size_t end) const;
  // Gives back the pages of the source well behind the line being read and
  // sets the next position to do it again.
  void GiveBackBehind(size_t pos);
  void SetText(ScriptToken& token, size_t start, size_t end) const;

  // Ends a token that may have run out of memory or failed (see there).
  bool Finish(ScriptToken& token, bool ok);
  bool NoSource(ScriptToken& token);
  bool TokenAt(ScriptToken& token, const char* b, size_t pos);
  bool TokenAfterBlanks(ScriptToken& token);
  bool GiveBackAndTokenAt(ScriptToken& token, size_t pos);
  bool SingleToken(ScriptToken& token, size_t pos, size_t c, size_t next);
  bool ScanIdentifier(ScriptToken& token, size_t start);
  bool KeywordToken(ScriptToken& token, const char* t, size_t n, uint32_t hash);
  void SetName(ScriptToken& token, int32_t kind, uint32_t hash, const char* t, size_t n);
  bool LongName(ScriptToken& token, const char* t, size_t n);
  bool LongText(ScriptToken& token, size_t start, size_t n);
  bool ScanOther(ScriptToken& token, size_t pos);
  bool ScanNumber(ScriptToken& token, size_t start);
  bool ScanWholeNumber(ScriptToken& token, size_t start);
  bool ScanNumberRest(ScriptToken& token, size_t start, bool leadingPoint);
  size_t NextQuoteEscapeOrNul(size_t i) const;
  bool ScanString(ScriptToken& token);
  bool ScanChar(ScriptToken& token);
  bool ScanBlockComment(ScriptToken& token);
  void ScanLineComment(ScriptToken& token);
  void ScanDirective(ScriptToken& token);

  MemoryBlock* block_;
  char* buffer_ = nullptr;  // the source, NUL behind its last byte
  size_t length_ = 0;
  size_t maxSource_ = kDefaultMaxSourceSize;
  size_t pos_ = 0;          // index of the lookahead; length_ at the end
  size_t lineStart_ = 0;    // index of the first character of the line
  // A token's start on this line, as ScriptToken packs it, less its
  // position in the high half: adding the position shifted up gives it.
  uint64_t startBase_ = 0;
  platform::FileIdentity identity_;
  size_t givenBack_ = 0;    // bytes at the front handed back to the system
  size_t giveBackAt_ = SIZE_MAX;  // the position at which to hand back more
  // The token step goes the long way from this position on: giveBackAt_,
  // or 0 when the lexer failed or has no source.
  size_t unusualFrom_ = 0;
  bool failed_ = false;
  uint32_t line_ = 1;
  int32_t fileIndex_ = 0;
  char errorText_[2048] = {};
};
