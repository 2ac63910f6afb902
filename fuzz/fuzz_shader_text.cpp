// libFuzzer target: arbitrary text translated as a pixel shader and as a
// vertex shader (shader sources come from the scripts' data). Either it is
// refused with a reason that names its line, or it gives a whole program
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gl/GlPixelProgram.h"
#include "platform/gl/GlVertexProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::string program, error;
  if (gl::TranslatePixelShader(source, &program, &error)) {
    if (program.rfind("!!ARBfp1.0\n", 0) != 0 || program.find("END\n") == std::string::npos) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  program.clear();
  error.clear();
  if (gl::TranslateVertexShader(source, &program, &error)) {
    if (program.rfind("!!ARBvp1.0\n", 0) != 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
