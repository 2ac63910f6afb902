#pragma once
// The script natives of the shell-utility library: a text replacement and
// the environment variables with their $NAME expansion.
#include <cstdint>

class Schell;
class ScriptVM;

// Binds "StringReplace", "SetEnvironmentVariable",
// "DeleteEnvironmentVariable" and "EvalFormatedString" on vm, shell being
// their holder.
void RegisterShellNatives(ScriptVM& vm, Schell& shell);

// Longest results: "StringReplace" keeps 1023 characters and
// "EvalFormatedString" expands into at most 2048 bytes.
constexpr int32_t kStringReplaceMax = 1023;
constexpr int32_t kEvalFormatedMax = 2048;
