/*
 * Queues transparent meshes, each with a recorded command chain, and replays the chains farthest
 * first. Append first gives the mesh its view depth and sorts its faces through SortMeshFaces. It
 * then writes a linked chain into records_ that restores lights, material and pushed matrices
 * before the draw, and entries_ keep each chain's start and the mesh depth. Flush sorts entry
 * indices in order_ by that depth and hands each chain to the renderer.
 */
#include "render/TransparentQueue.h"

#include <algorithm>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "core/Matrix4.h"
#include "render/MeshBuffer.h"
#include "render/MultiApiGraphic.h"

TransparentQueue::TransparentQueue(MultiApiGraphic& renderer, MemoryBlock* block,
                                   int32_t capacity, float depthLimit)
    : renderer_(renderer), block_(block), depthLimit_(depthLimit) {
  // A capacity of 0 or less still gets one slot; records_ holds kRecordsPerMesh records per slot,
  // so capacity 4 gives 20.
  if (capacity < 1) capacity = 1;
  const int32_t records = capacity * kRecordsPerMesh;
  entries_ = static_cast<Entry*>(AllocFrom(block_, sizeof(Entry) * size_t(capacity)));
  order_ = static_cast<int32_t*>(AllocFrom(block_, sizeof(int32_t) * size_t(capacity)));
  records_ = static_cast<GraphicCommand*>(AllocFrom(block_, sizeof(GraphicCommand) * size_t(records)));
  if (!entries_ || !order_ || !records_) {
    Log("Renderer: no memory for a transparent queue of %d meshes\n", capacity);
    return;  // capacity 0: every mesh is drawn at once
  }
  for (int32_t i = 0; i < records; ++i) new (&records_[i]) GraphicCommand();
  capacity_ = capacity;
  recordCapacity_ = records;
}

TransparentQueue::~TransparentQueue() {
  FreeFrom(block_, entries_);
  FreeFrom(block_, order_);
  FreeFrom(block_, records_);
}

const GraphicCommand* TransparentQueue::EntryChain(int32_t i) const {
  return i >= 0 && i < count_ ? &records_[entries_[i].firstRecord] : nullptr;
}

bool TransparentQueue::Append(MeshBuffer& mesh) {
  const TransformStack& stack = renderer_.Transforms();
  const int32_t pushed = stack.PointerCount();
  // Records this mesh's chain will take: with 3 pushed addresses, 3 + 1 + 4 + 1 = 9 (lights,
  // material, load, two pushes, apply, draw, two pops).
  const int32_t needed = 3 + (pushed > 0 ? 1 + 2 * (pushed - 1) + (pushed > 1 ? 1 : 0) : 0);
  if (count_ >= capacity_ || recordCount_ + needed > recordCapacity_) return false;

  SortMeshFaces(mesh);

  // The state the mesh is drawn with, read through the renderer's own
  // queries so that a renderer's overrides see them.
  GraphicCommand query{GC_GetLights, nullptr, nullptr};
  renderer_.Execute(&query);
  void* lights = query.data;
  query = GraphicCommand{GC_GetMaterial, nullptr, nullptr};
  renderer_.Execute(&query);
  void* material = query.data;

  const int32_t first = recordCount_;
  auto add = [&](int32_t op, const void* data) {
    GraphicCommand& record = records_[recordCount_++];
    record.op = op;
    record.data = const_cast<void*>(data);
    record.next = nullptr;
    // Links the previous record to this one only within the same chain, so each chain ends at its
    // own last record.
    if (recordCount_ - 1 > first) records_[recordCount_ - 2].next = &record;
  };
  add(GC_SetLights, lights);
  add(GC_SetMaterial, material);
  if (pushed > 0) {
    add(GC_LoadWorldMatrix, stack.PointerAt(0));
    for (int32_t i = 1; i < pushed; ++i) add(GC_PushMatrix, stack.PointerAt(i));
    if (pushed > 1) add(GC_ApplyWorldMatrix, nullptr);
  }
  add(GC_DrawIndexedListNow, &mesh);
  for (int32_t i = 1; i < pushed; ++i) add(GC_PopMatrix, nullptr);

  // depth is the centre depth SortMeshFaces has just written to the mesh.
  entries_[count_] = Entry{&mesh, first, mesh.viewDepth};
  ++count_;
  return true;
}

void TransparentQueue::Flush() {
  if (count_ == 0) return;
  for (int32_t i = 0; i < count_; ++i) {
    faceCount_ += entries_[i].mesh->faceCount;
    order_[i] = i;
  }
  // Larger depth sorts first; with depths 5, 9, 5 the order is entry 1, 0, 2, the tie kept in
  // queue order.
  std::stable_sort(order_, order_ + count_,
                   [this](int32_t a, int32_t b) { return entries_[a].depth > entries_[b].depth; });
  // Emptied before the chains run: they draw with ops that never queue.
  const int32_t n = count_;
  count_ = 0;
  recordCount_ = 0;
  for (int32_t i = 0; i < n; ++i) renderer_.Execute(&records_[entries_[order_[i]].firstRecord]);
}

void TransparentQueue::SortMeshFaces(MeshBuffer& mesh) {
  GraphicCommand query{GC_GetViewMatrix, nullptr, nullptr};
  renderer_.Execute(&query);
  const Matrix4* view = static_cast<const Matrix4*>(query.data);
  const Matrix4& top = renderer_.Transforms().Top();
  auto depthOf = [&](const float p[3]) {
    Vector3 world = top.TransformPoint(Vector3(p[0], p[1], p[2]));
    return view ? view->TransformPoint(world).z : world.z;
  };

  mesh.viewDepth = depthOf(mesh.centre);
  // Beyond the limit only the mesh depth is updated; its faces keep their old order and depths.
  if (mesh.viewDepth > depthLimit_) return;
  if (!mesh.faces || mesh.faceCount <= 0 || !mesh.indices) return;
  const int32_t n = mesh.faceCount;
  for (int32_t i = 0; i < n; ++i) {
    MeshFace* face = mesh.faces[i];
    // Each face needs three indices inside the buffer, so face 10 needs an indexCount of at least
    // 33; the 64-bit product keeps a large faceNumber from wrapping.
    if (!face || 3 * int64_t{face->faceNumber} + 2 >= mesh.indexCount) {
      Log("Renderer: transparent mesh with a bad face record %d; faces left unsorted\n", i);
      return;
    }
    face->viewDepth = depthOf(face->centre);
  }
  bool inOrder = true;
  for (int32_t i = 0; i + 1 < n && inOrder; ++i)
    inOrder = mesh.faces[i]->viewDepth >= mesh.faces[i + 1]->viewDepth;
  // The reorder and index rewrite happen only when the faces are out of non-increasing depth order
  // or the mesh was never sorted.
  if (inOrder && mesh.sorted) return;

  std::stable_sort(mesh.faces, mesh.faces + n, [](const MeshFace* a, const MeshFace* b) {
    return a->viewDepth > b->viewDepth;
  });
  GraphicCommand lock{GC_LockIndices, &mesh, nullptr};
  renderer_.Execute(&lock);
  if (mesh.indexWrite) {
    for (int32_t k = 0; k < n; ++k) {
      // Reads the face's triangle from mesh.indices by its face number and writes it to position k
      // of the locked buffer.
      const uint16_t* from = mesh.indices + 3 * size_t{mesh.faces[k]->faceNumber};
      mesh.indexWrite[3 * k] = from[0];
      mesh.indexWrite[3 * k + 1] = from[1];
      mesh.indexWrite[3 * k + 2] = from[2];
    }
  }
  GraphicCommand unlock{GC_UnlockIndices, &mesh, nullptr};
  renderer_.Execute(&unlock);
  mesh.sorted = 1;
}
