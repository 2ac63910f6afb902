#pragma once
// What the command-line programs (bndc, bndrun, zdtool, bdbtool, GameZD,
// ZDAutorun) share about their command lines: the help request and a plain
// report of an input file that is not there.

// True when one of the words after the program's name is "--help".
bool AsksForHelp(int argc, char** argv);

// Whether path (resolved as the readers resolve names, ignoring case) names
// a readable file. When it does not, writes "PROGRAM: PATH: no such file"
// (or "is a folder", or the system's reason) to stderr and returns false.
bool CheckInputFile(const char* program, const char* path);

// Whether output names the file input is (resolved as CheckInputFile does),
// by whatever path: the same device and inode, so a symbolic link, a hard
// link or "./" in front are caught. When it does, writes "PROGRAM: OUTPUT is
// the input file INPUT; nothing is written" to stderr and returns true. An
// output that is not there yet is never the input.
bool OutputIsInput(const char* program, const char* input, const char* output);
