#pragma once
// Where the test programs find the project's files and the built programs:
// the source and build folders are compiled in by CMake, so a test runs the
// same from any working folder and with no environment variable set.
#include <string>

namespace zdtest {

inline std::string SourceDir() { return ZD_TEST_SOURCE_DIR; }
inline std::string BinaryDir() { return ZD_TEST_BINARY_DIR; }
// A program of the build, e.g. ProgramPath("bdbtool").
inline std::string ProgramPath(const std::string& name) { return BinaryDir() + "/bin/" + name; }

}  // namespace zdtest
