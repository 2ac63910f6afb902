#pragma once
// State that a server sends many times a second to viewing machines. On the
// server the derived class packs its dirty fields with a FlowDescriptor behind
// a 16-byte header, and Serialize compresses header and bits into one
// compressed block in the sending manager's block buffer. On a viewer,
// ApplySnapshot measures how often snapshots arrive, decides whether the
// viewer's flow time must jump onto the server's, and unpacks the fields.
//
// Snapshot bytes (little-endian):
//   0  i32   id (0 unless the owner sets it)
//   4  f32   time scale: simulation steps per server tick
//   8  f32   rate factor
//   12 f32   time stamp: the server's flow time when the snapshot was made
//   16 ...   packed fields: (bits / 32) * 4 + 4 bytes
//
// A snapshot older than the newest one applied is ignored, and one too short
// for the fields it must carry is dropped with a log line: datagrams arrive
// out of order and may be cut.
#include <cstddef>
#include <cstdint>

#include "net/FlowDescriptor.h"
#include "net/FlowState.h"

class NetManager;

struct SnapshotHeader {
  int32_t id = 0;
  float timeScale = 1.0f;
  float rateFactor = 1.0f;
  float timeStamp = 0.0f;
};

class ReplicatedActor {
public:
  static constexpr size_t kHeaderBytes = 16;
  // Limits of the measured snapshot interval, and the gaps that move the
  // viewer's flow time onto the server's.
  static constexpr float kMinInterval = 0.0333334f;
  static constexpr float kMaxInterval = 1.2f;
  static constexpr float kResyncMaxInterval = 1.8f;
  static constexpr float kResyncLag = 0.3f;

  // fieldCount fields; the bit buffer holds fieldCount * valuesPerField
  // 32-bit values (none when valuesPerField is 0: a viewer reads straight
  // from the received snapshot). The descriptor's memory comes from the pool
  // manager's block (the system heap when it is null). The owner calls
  // DefineLayout once right after construction.
  ReplicatedActor(NetManager* poolManager, int fieldCount, int valuesPerField);
  virtual ~ReplicatedActor();
  ReplicatedActor(const ReplicatedActor&) = delete;
  ReplicatedActor& operator=(const ReplicatedActor&) = delete;

  // The host's own view: its descriptor reads the bits the server packed, so
  // only the header is handed over (see ApplyLocalSnapshotFrom).
  virtual void ApplyLocalSnapshot(const SnapshotHeader& header);
  // A received snapshot of length bytes. False when it was ignored (older
  // than the newest applied) or dropped (short or damaged).
  virtual bool ApplySnapshot(const void* bytes, size_t length);
  // Sets the field layouts (and, where both sides agree on them, the dirty
  // bits).
  virtual void DefineLayout() = 0;
  // Reads the fields from the descriptor, in packing order.
  virtual void Unpack() = 0;
  // Sets dirty bits as needed and appends the fields to the descriptor.
  virtual void Pack() = 0;

  // Bits one snapshot carries behind its header: the widths of the dirty
  // fields, once per value slot (valuesPerField, at least 1). An owner that
  // packs another number of values overrides it; a snapshot shorter than
  // this is dropped.
  virtual uint32_t GetSnapshotBitCount() const;

  // Points this actor's descriptor at the bits the server actor packed last
  // and applies the server's header: the host's view, without the network.
  void ApplyLocalSnapshotFrom(const ReplicatedActor& server);

  // The manager whose staging and block buffers take the snapshots (null:
  // snapshots are packed but not compressed).
  void SetSendingManager(NetManager* manager) { sendingManager_ = manager; }
  void SetTimeScale(float scale) { header_.timeScale = scale; }
  void SetRateFactor(float factor) { header_.rateFactor = factor; }
  void SetId(int32_t id) { header_.id = id; }

  // Packs the fields and stamps the header with time; with a sending
  // manager, leaves one compressed block with the snapshot in its block
  // buffer. False, with a log line, when the fields did not fit the buffer
  // or compression failed: the block buffer then holds no snapshot.
  bool Serialize(float time);

  // Writes the header in its wire form (16 bytes).
  static void EncodeHeader(const SnapshotHeader& header, uint8_t out[kHeaderBytes]);

  const SnapshotHeader& GetHeader() const { return header_; }
  FlowDescriptor* GetDescriptor() { return &descriptor_; }
  const FlowDescriptor* GetDescriptor() const { return &descriptor_; }
  bool IsFirstSnapshot() const { return firstSnapshot_ != 0; }
  bool IsFirstPending() const { return firstPending_ != 0; }
  FlowState* GetFlowState() { return &flow_; }
  const FlowState* GetFlowState() const { return &flow_; }

private:
  // Steps shared by both ways of applying: stamp, interval, resync, unpack.
  void ApplyHeader(const SnapshotHeader& header, bool compareTimeScale);

  int32_t firstPending_ = 1;
  int32_t firstSnapshot_ = 0;
  NetManager* sendingManager_ = nullptr;
  FlowDescriptor descriptor_;
  SnapshotHeader header_;
  FlowState flow_;
  int valuesPerField_;
  // Milliseconds at the last receive; kept apart from the float clock so a
  // snapshot that arrives at clock 0 still counts as received.
  uint32_t lastReceiveMs_ = 0;
  bool received_ = false;
};
