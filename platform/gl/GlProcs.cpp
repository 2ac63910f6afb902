/*
 * Looks up the ARB program entry points through SDL and stores them in the shared procs table.
 * This needs a current context, and every call overwrites all five pointers.
 */
#include "platform/gl/GlProcs.h"

#include <SDL2/SDL.h>

namespace gl {

ExtensionProcs procs;

bool LoadVertexProgramProcs() {
  auto find = [](const char* name) { return SDL_GL_GetProcAddress(name); };
  procs.genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(find("glGenProgramsARB"));
  procs.bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(find("glBindProgramARB"));
  procs.programString = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(find("glProgramStringARB"));
  procs.deletePrograms = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(find("glDeleteProgramsARB"));
  procs.programEnvParameter4fv =
      reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FVARBPROC>(find("glProgramEnvParameter4fvARB"));
  // True only when all five were found. Pointers that were found stay stored even when another is
  // missing.
  return procs.genPrograms && procs.bindProgram && procs.programString && procs.deletePrograms &&
         procs.programEnvParameter4fv;
}

}  // namespace gl
