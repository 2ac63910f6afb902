#pragma once
// Reading the text of shader assembly: lines without their comments, the
// operation and its comma-separated operands, letter case and white space.
#include <string>
#include <vector>

namespace gl {

std::string AsmLower(std::string s);
std::string AsmTrim(const std::string& s);
// Operands split at commas outside brackets, each trimmed.
std::vector<std::string> AsmSplitOperands(const std::string& s);

// One instruction line: the operation in lower case and its operands; false
// for lines that hold only a comment or white space.
bool AsmReadLine(std::string text, std::string* op, std::vector<std::string>* operands);

}  // namespace gl
