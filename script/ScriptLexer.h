#pragma once
// Cuts one script source (".bnd") into tokens for the compiler.
//
// The whole source is read into one buffer when it is opened, the carriage
// return of every CR LF pair is dropped there (a file saved with Windows line
// endings lexes exactly like the LF one), and the lexer then walks the buffer
// byte by byte with one character of lookahead. The only allocations are the
// buffer and the token's text when it outgrows its inline room.
//
// Positions: every character read advances the column; a line feed advances
// the line and puts the column back to 1. Line() and Column() give the
// reading position (the column behind the lookahead character); each token
// also records the line and column of its own first character, which is the
// better place to point a diagnostic at.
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

#include "script/ScriptToken.h"

class MemoryBlock;

class ScriptLexer {
public:
  // The largest source file a compilation takes unless told otherwise: far
  // above any script the game has, far below what would strain the memory.
  static constexpr size_t kDefaultMaxSourceSize = size_t{16} << 20;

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

  // Clears the token and fills it with the next one: kind, text and start.
  // Afterwards the lookahead is the first character behind the token.
  // Comments and directives are returned as tokens too (the compiler skips
  // them, see IsSkippedToken). At the end the kind is TOK_EOF, text "EOF",
  // as often as it is asked for. False after a fatal error.
  bool NextToken(ScriptToken& token);

  // Reads one byte into the lookahead (0 at the end) and returns it.
  int ReadChar() {
    if (next_ < length_) {
      current_ = static_cast<unsigned char>(buffer_[next_++]);
      ++column_;
      if (current_ == '\n') {
        ++line_;
        column_ = 1;
      }
    } else {
      current_ = 0;
      atEnd_ = true;
    }
    return current_;
  }

  uint32_t Line() const { return line_; }
  uint32_t Column() const { return column_; }
  int32_t FileIndex() const { return fileIndex_; }
  // Count of characters read.
  size_t Position() const { return next_; }
  int Current() const { return current_; }
  bool AtEnd() const { return atEnd_; }
  bool IsOpen() const { return buffer_ != nullptr; }

  bool Failed() const { return failed_; }
  const char* ErrorText() const { return errorText_; }

private:
  bool Start(int32_t fileIndex, const char* name);
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool FailCharacter(const char* format, int c);
  // ReadChar, then the "Unknown Error" note when the file ended there.
  void ReadCharChecked();
  // Takes buffer_[next_ .. end) as read and reads buffer_[end].
  void SkipTo(size_t end);
  // Column of the lookahead character.
  uint32_t LookaheadColumn() const { return atEnd_ ? column_ : column_ - 1; }

  bool ScanIdentifier(ScriptToken& token);
  bool ScanNumber(ScriptToken& token, bool leadingPoint);
  bool ScanString(ScriptToken& token);
  bool ScanChar(ScriptToken& token);
  bool ScanBlockComment(ScriptToken& token);
  void ScanLineComment(ScriptToken& token);
  void ScanDirective(ScriptToken& token);

  MemoryBlock* block_;
  char* buffer_ = nullptr;  // the source, NUL behind its last byte
  size_t length_ = 0;
  size_t maxSource_ = kDefaultMaxSourceSize;
  size_t next_ = 0;         // index of the next byte to read
  int current_ = 0;         // the lookahead, 0 at the end
  bool atEnd_ = true;
  bool failed_ = false;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  int32_t fileIndex_ = 0;
  char errorText_[2048] = {};
};
