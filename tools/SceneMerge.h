#pragma once
// Merges a second scene file into a scene: its actor samples, actor
// sectors, textures, materials and animations join this scene's, with every
// sample, texture and material index renumbered to this scene's records of
// the same names. Meshes, lights, the spline, placement sets, name lists,
// paths and the table of the other file are not merged.
class SceneData;

// 0, or the other file's load error (this scene then unchanged). -1 when
// memory runs out part way (log line).
int MergeSceneFile(SceneData& scene, const char* fileName);
