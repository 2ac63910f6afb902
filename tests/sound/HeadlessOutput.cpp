// The tests run without a sound card: OpenAL's "No Output" device stands in
// for a playback device. OpenAL reads the variable at its first call, so it
// is set while the test program starts.
#include <cstdlib>

namespace {

struct HeadlessOutput {
  HeadlessOutput() { ::setenv("ALSOFT_DRIVERS", "null", 0); }
} headlessOutput;

}  // namespace
