#pragma once
// The operation a row of the arithmetic or comparison families of the table
// of fused forms stands for: the opcode whose name starts the kind's name
// (0 for a row of no such family).
#include <string>
#include <utility>

#include "script/ScriptOpcodes.h"

inline int32_t OperationOf(const std::string& kind) {
  static const std::pair<const char*, int32_t> kOps[] = {
      {"AddInt", OpAddInt},     {"SubInt", OpSubInt},     {"MulInt", OpMulInt},
      {"DivInt", OpDivInt},     {"ModInt", OpModInt},     {"AddFloat", OpAddFloat},
      {"SubFloat", OpSubFloat}, {"MulFloat", OpMulFloat}, {"DivFloat", OpDivFloat},
      {"LtInt", OpLtInt},       {"LeInt", OpLeInt},       {"GtInt", OpGtInt},
      {"GeInt", OpGeInt},       {"EqInt", OpEqInt},       {"NeInt", OpNeInt},
      {"LtFloat", OpLtFloat},   {"LeFloat", OpLeFloat},   {"GtFloat", OpGtFloat},
      {"GeFloat", OpGeFloat},   {"EqFloat", OpEqFloat},   {"NeFloat", OpNeFloat},
      {"LtString", OpLtString}, {"LeString", OpLeString}, {"GtString", OpGtString},
      {"GeString", OpGeString}, {"EqString", OpEqString}, {"NeString", OpNeString}};
  for (const auto& [name, op] : kOps)
    if (kind.rfind(std::string(name) + "_", 0) == 0) return op;
  return 0;
}
