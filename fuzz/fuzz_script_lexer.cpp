// Script sources are outside input: every byte sequence must lex to an end
// (a token stream closed by the end-of-file token, or a fatal error) without
// touching memory it does not own. A source without carriage returns must
// give exactly the same tokens and positions once its line feeds are
// written as CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/ScriptLexer.h"
#include "script/ScriptToken.h"

namespace {

struct Seen {
  int32_t kind;
  std::string text;
  uint32_t line, column;
  bool operator==(const Seen& o) const {
    return kind == o.kind && text == o.text && line == o.line && column == o.column;
  }
};

bool LexAll(const char* data, size_t size, std::vector<Seen>& out, std::string& error) {
  ScriptLexer lexer;
  ScriptToken token;
  if (!lexer.OpenText(0, "fuzz.bnd", data, size)) {
    error = lexer.ErrorText();
    return false;
  }
  // Every call consumes at least one byte or ends, so the source length
  // bounds the number of tokens.
  for (size_t guard = 0; guard <= size + 1; ++guard) {
    if (!lexer.NextToken(token)) {
      error = lexer.ErrorText();
      return false;
    }
    out.push_back({token.Kind(), std::string(token.Text(), token.Length()), token.Line(), token.Column()});
    if (token.Kind() == TOK_EOF) return true;
  }
  std::abort();  // the lexer did not advance
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<Seen> plain;
  std::string plainError;
  const bool plainOk = LexAll(text, size, plain, plainError);

  if (std::memchr(text, '\r', size) == nullptr) {
    std::string crlf;
    crlf.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == '\n') crlf += '\r';
      crlf += text[i];
    }
    std::vector<Seen> twin;
    std::string twinError;
    const bool twinOk = LexAll(crlf.data(), crlf.size(), twin, twinError);
    if (twinOk != plainOk || !(twin == plain) || twinError != plainError) std::abort();
  }
  return 0;
}
