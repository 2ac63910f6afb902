#pragma once
// The OpenGL declarations, for the sources of the OpenGL device layer only.
// Entry points beyond OpenGL 1.1 are called through the prototypes of
// glext.h; the loader library exports every one of them.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
