#pragma once
// Entry points of OpenGL extensions that the loader library does not export:
// looked up from the driver once a context exists.
#include "platform/gl/GlApi.h"

namespace gl {

struct ExtensionProcs {
  PFNGLGENPROGRAMSARBPROC genPrograms = nullptr;
  PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;
  PFNGLPROGRAMSTRINGARBPROC programString = nullptr;
  PFNGLDELETEPROGRAMSARBPROC deletePrograms = nullptr;
  PFNGLPROGRAMENVPARAMETER4FVARBPROC programEnvParameter4fv = nullptr;
};

extern ExtensionProcs procs;

// With a current context: true when every vertex-program entry point was found.
bool LoadVertexProgramProcs();

}  // namespace gl
