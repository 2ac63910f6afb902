#pragma once
// The token the script lexer fills and the compiler reads: a kind, its text
// and where it starts in the source. One token serves a whole compilation;
// every lexer (main source and included files) fills the same one.
//
// The text starts in a 32-byte inline buffer and moves into the compiler's
// memory block the first time it outgrows it, doubling from then on, so a
// long string constant costs a handful of allocations and an ordinary
// identifier none.
//
// An identifier also carries the hash of its significant part (ScriptName),
// which the lexer takes in the same pass that finds the name's end, so the
// symbol and type lookups that follow need not measure or hash it again.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/ScriptHash.h"

class MemoryBlock;

// Token kinds. The compiler dispatches on these numbers; they are fixed.
enum TokenKind : int32_t {
  TOK_NONE = 0,
  TOK_INTEGER = 1,
  TOK_REAL = 2,
  TOK_STRING = 3,
  TOK_CHAR = 4,
  TOK_IDENTIFIER = 17,
  TOK_STAR = 18,          // *
  TOK_SLASH = 19,         // /
  TOK_PERCENT = 20,       // %
  TOK_PLUS = 21,          // +
  TOK_MINUS = 22,         // -
  TOK_ASSIGN = 23,        // =
  TOK_NOT_EQUAL = 24,     // !=
  TOK_EQUAL = 25,         // ==
  TOK_GREATER = 26,       // >
  TOK_GREATER_EQUAL = 27, // >=
  TOK_LESS = 28,          // <
  TOK_LESS_EQUAL = 29,    // <=
  TOK_SHIFT_RIGHT = 30,   // >>
  TOK_SHIFT_LEFT = 31,    // <<
  TOK_BIT_OR = 32,        // |
  TOK_BIT_AND = 33,       // &
  TOK_TILDE = 34,         // ~
  TOK_CARET = 35,         // ^
  TOK_LOGICAL_OR = 36,    // ||
  TOK_LOGICAL_AND = 37,   // &&
  TOK_NOT = 38,           // !
  TOK_TRUE = 39,
  TOK_FALSE = 40,
  TOK_DOT = 41,           // .
  TOK_DOT_DOT = 42,       // ..
  TOK_VAR = 43,
  TOK_TYPEDEF = 44,
  TOK_FUNC = 45,
  TOK_EXTERN = 46,
  TOK_EXPORT = 47,
  TOK_STRUCT = 48,
  TOK_INTERFACE = 49,
  TOK_MESSAGE = 50,
  TOK_CLASS = 52,
  TOK_METHOD = 53,
  TOK_NEW = 54,
  TOK_DELETE = 55,
  TOK_FOO = 56,           // the print statement
  TOK_TRACE_ON = 57,      // #trace_on
  TOK_TRACE_OFF = 58,     // #trace_off
  TOK_CHECKPOINT = 59,    // #checkpoint
  TOK_BREAKPOINT = 60,    // #breakpoint
  TOK_STEP_ON = 61,       // #step_on
  TOK_STEP_OFF = 62,      // #step_off
  TOK_IF = 63,
  TOK_ELSE = 64,
  TOK_WHILE = 65,
  TOK_RETURN = 66,
  TOK_INCLUDE = 67,
  TOK_SEND = 68,
  TOK_CASTI = 69,
  TOK_CASTF = 70,
  TOK_ASSERT = 71,
  TOK_LPAREN = 72,        // (
  TOK_RPAREN = 73,        // )
  TOK_LBRACE = 74,        // {
  TOK_RBRACE = 75,        // }
  TOK_LBRACKET = 76,      // [
  TOK_RBRACKET = 77,      // ]
  TOK_BLOCK_COMMENT = 78,
  TOK_LINE_COMMENT = 79,
  TOK_DIRECTIVE = 80,     // unclassified directive; never leaves the lexer
  TOK_COLON = 81,         // :
  TOK_SEMICOLON = 82,     // ;
  TOK_COMMA = 83,         // ,
  TOK_EOF = 84,           // text "EOF"
};

// True for the kinds the compiler's token step passes over: comments and the
// recognised directives, none of which changes the compiled program.
// One bit test: the kinds counted from TOK_TRACE_ON all fall in one word.
inline bool IsSkippedToken(int32_t kind) {
  constexpr uint32_t kSkipped = ((1u << (TOK_STEP_OFF - TOK_TRACE_ON + 1)) - 1) |
                                (1u << (TOK_BLOCK_COMMENT - TOK_TRACE_ON)) | (1u << (TOK_LINE_COMMENT - TOK_TRACE_ON));
  static_assert(TOK_LINE_COMMENT - TOK_TRACE_ON < 32 && TOK_BLOCK_COMMENT - TOK_TRACE_ON < 32);
  const uint32_t bit = static_cast<uint32_t>(kind) - static_cast<uint32_t>(TOK_TRACE_ON);
  return bit < 32 && ((kSkipped >> bit) & 1) != 0;
}

class ScriptToken {
public:
  static constexpr uint32_t kInlineSize = 32;

  // Grown texts come from block; without one they come from the system heap.
  explicit ScriptToken(MemoryBlock* block = nullptr);
  ~ScriptToken();
  ScriptToken(const ScriptToken&) = delete;
  ScriptToken& operator=(const ScriptToken&) = delete;

  int32_t Kind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  // NUL-terminated; never null.
  const char* Text() const { return text_; }
  uint32_t Length() const { return length_; }
  uint32_t Capacity() const { return capacity_; }
  // Line and column (both from 1) of the token's first character.
  uint32_t Line() const { return static_cast<uint32_t>(start_); }
  uint32_t Column() const { return static_cast<uint32_t>(start_ >> 32); }
  void SetStart(uint32_t line, uint32_t column) { start_ = line | uint64_t{column} << 32; }
  // The same as one word: the line in the low half, the column in the high
  // half (the lexer adds a position to a line's word to get it).
  void SetStart(uint64_t lineAndColumn) { start_ = lineAndColumn; }

  // The text as a name to look up. The lexer hashes every identifier and
  // keyword as it reads it; any other text is hashed here.
  ScriptName Name() const { return hashed_ ? ScriptName{text_, length_, hash_} : ScriptName::Of(text_); }
  // The hash of the significant part of the text (see ScriptName).
  void SetHash(uint32_t hash) {
    hash_ = hash;
    hashed_ = true;
  }

  // Length 0, empty text, kind 0. The grown storage is kept for reuse.
  void Clear() {
    length_ = 0;
    text_[0] = 0;
    kind_ = TOK_NONE;
    hashed_ = false;
  }
  void Append(char c) {
    if (length_ + 1 >= capacity_ && !Grow(length_ + 2)) return;
    text_[length_++] = c;
    text_[length_] = 0;
  }
  void Append(const char* s, size_t n);
  // Replaces the text (the kind stays).
  void SetText(const char* s, size_t n) {
    if (n < capacity_) {
      std::memcpy(text_, s, n);
      text_[n] = 0;
      length_ = static_cast<uint32_t>(n);
      return;
    }
    length_ = 0;
    Append(s, n);
  }
  // The same for a text of fewer than kInlineSize characters whose source
  // can be read kInlineSize bytes far: a fixed-size copy.
  void SetShortText(const char* s, size_t n) {
    char* const text = text_;  // loaded once: the text's stores may alias the token
    length_ = static_cast<uint32_t>(n);
    std::memcpy(text, s, kInlineSize);
    text[n] = 0;
  }

  // A whole token of fewer than kInlineSize characters whose source can be
  // read kInlineSize bytes far: its kind and text, no hash.
  void SetShort(int32_t kind, const char* s, size_t n) {
    kind_ = kind;
    hashed_ = false;
    SetShortText(s, n);
  }
  // The same for a name, with its hash.
  void SetShortName(int32_t kind, uint32_t hash, const char* s, size_t n) {
    kind_ = kind;
    SetHash(hash);
    SetShortText(s, n);
  }
  // A token of one character: its kind and text, no hash.
  void SetSingle(int32_t kind, char c) {
    char* const text = text_;
    kind_ = kind;
    length_ = 1;
    hashed_ = false;
    static_assert(std::endian::native == std::endian::little);
    const uint16_t both = static_cast<unsigned char>(c);  // the character, then the NUL
    std::memcpy(text, &both, 2);
  }

  bool Is(int32_t kind) const { return kind_ == kind; }
  // Set when the block could not give the room a text needed; the text is
  // then cut short. Clear() keeps it: the lexer turns it into a fatal error.
  bool OutOfMemory() const { return outOfMemory_; }


private:
  // Makes room for at least `need` bytes (text and terminator).
  bool Grow(size_t need);

  MemoryBlock* block_;
  int32_t kind_ = TOK_NONE;
  char* text_;
  char inline_[kInlineSize];
  uint32_t capacity_ = kInlineSize;
  uint32_t length_ = 0;
  uint64_t start_ = 0;  // the line, and the column in the high half: one store sets both
  uint32_t hash_ = 0;
  bool hashed_ = false;
  bool outOfMemory_ = false;
};
