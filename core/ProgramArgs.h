#pragma once
// What the command-line programs (bndc, bndrun, zdtool, bdbtool, GameZD,
// ZDAutorun) share about their command lines: the help request and a plain
// report of an input file that is not there.

// True when one of the words after the program's name is "--help".
bool AsksForHelp(int argc, char** argv);

// Whether path (resolved as the readers resolve names, ignoring case) names
// a readable file. When it does not, writes "PROGRAM: PATH: no such file"
// (or "is a folder", "is a pipe, not a regular file", or the system's
// reason) to stderr and returns false.
bool CheckInputFile(const char* program, const char* path);
