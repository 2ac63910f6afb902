#pragma once
// Transparent meshes drawn while sorting is on wait here until the end of the
// frame (or a flush) and are then drawn farthest first, each with the lights,
// material and world matrices it was sent with. The faces of a queued mesh
// are sorted farthest first when it is queued, unless its centre is farther
// away than the depth limit.
#include <cstddef>
#include <cstdint>

#include "render/GraphicCommand.h"

class MemoryBlock;
class MeshBuffer;
class MultiApiGraphic;

class TransparentQueue {
public:
  // Command records per mesh on average: a mesh under k pushed matrices
  // needs 3 + 2k records (3 without any).
  static constexpr int32_t kRecordsPerMesh = 5;

  TransparentQueue(MultiApiGraphic& renderer, MemoryBlock* block, int32_t capacity,
                   float depthLimit);
  ~TransparentQueue();
  TransparentQueue(const TransparentQueue&) = delete;
  TransparentQueue& operator=(const TransparentQueue&) = delete;

  // Records the renderer's current lights, material and pushed matrices with
  // the mesh and sorts its faces. False (nothing recorded) when the queue is
  // full: the caller then draws the mesh at once.
  bool Append(MeshBuffer& mesh);
  // Adds the queued meshes' faces to the frame's face count, runs the
  // recorded chains farthest mesh first (ties keep their order) and empties
  // the queue.
  void Flush();
  // Computes the mesh centre's view depth (through the view matrix and the
  // top of the matrix stack) and, within the depth limit, its faces' depths;
  // reorders the faces and rewrites the indices farthest first unless the
  // mesh was sorted before and its faces are still in order.
  void SortMeshFaces(MeshBuffer& mesh);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t FaceCount() const { return faceCount_; }
  void ClearFaceCount() { faceCount_ = 0; }
  // The recorded chain of entry i (in queue order), or null.
  const GraphicCommand* EntryChain(int32_t i) const;

private:
  struct Entry {
    MeshBuffer* mesh;
    int32_t firstRecord;
    float depth;  // the mesh's view depth when it was queued
  };

  MultiApiGraphic& renderer_;
  MemoryBlock* block_;
  Entry* entries_ = nullptr;
  int32_t* order_ = nullptr;
  GraphicCommand* records_ = nullptr;
  int32_t capacity_ = 0;
  int32_t recordCapacity_ = 0;
  int32_t count_ = 0;
  int32_t recordCount_ = 0;
  int32_t faceCount_ = 0;
  float depthLimit_;
};
