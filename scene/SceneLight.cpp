/*
 * Frees and replaces the light's name, both inside the light's own block.
 */
#include "scene/SceneLight.h"

#include "scene/SceneAlloc.h"

SceneLight::~SceneLight() { SceneFree(block, name); }

bool SceneLight::SetName(const char* text) { return SceneReplaceText(block, &name, text); }
