#pragma once
// Directory services: the directory the program was started in, changes of
// the working directory, directory creation and splitting of paths. Paths may
// use "\" or "/" and any letter case (see platform::ResolvePath).
//
// The functions that give a result return 0 on success and 1 on failure.

// Reads the working directory into the start directory and the current
// directory. Runs once during static initialisation; calling it again
// re-reads the working directory (tests).
void SaveStartDirectory();
// The start directory (no trailing "/").
const char* GetStartDirectory();
// The working directory as of the last successful change.
const char* GetCurrentDirectoryName();
int ChangeToStartDirectory();
// relativeToStart 1: the target is "<start>/<path>"; 0: path itself.
int ChangeDirectory(const char* path, int relativeToStart);
// Creates one directory (not its parents), composed as in ChangeDirectory.
int MakeDirectory(const char* path, int relativeToStart);
// The path up to and including its last "/" or "\", or "" when it has none.
// The text lives in one shared buffer that the next call overwrites.
const char* GetDirectoryPart(const char* path);
// The path without its drive ("C:/dir" gives "dir") or its network server
// ("//server/share/f" gives "share/f"); other paths are returned as they are.
const char* SkipPathRoot(const char* path);
