/*
 * Packs an actor's fields behind a 16-byte header on the server and unpacks them on a viewer,
 * keeping the viewer's flow time close to the server's. Serialize clears the descriptor, calls the
 * derived Pack, and then puts header and bits into the sending manager's staging buffer to be
 * compressed. ApplySnapshot checks a received header, its order and its length, and both it and
 * ApplyLocalSnapshot lead to ApplyHeader. ApplyHeader measures the snapshot interval, resyncs the
 * flow time when needed and calls the derived Unpack.
 */
#include "net/ReplicatedActor.h"

#include <cmath>
#include <cstring>

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/Stopwatch.h"
#include "net/NetManager.h"
#include "platform/Clock.h"

namespace {

MemoryBlock* PoolOf(NetManager* manager) { return manager ? manager->Pool() : nullptr; }

// The product is formed in 64 bits and capped at the int maximum; 1000 fields of 4 values give
// 16000 bytes, and a zero or negative count gives no buffer.
int BufferBytes(int fieldCount, int valuesPerField) {
  if (fieldCount <= 0 || valuesPerField <= 0) return 0;
  int64_t bytes = static_cast<int64_t>(fieldCount) * valuesPerField * 4;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
}

}  // namespace

ReplicatedActor::ReplicatedActor(NetManager* poolManager, int fieldCount, int valuesPerField)
    : descriptor_(PoolOf(poolManager), fieldCount, BufferBytes(fieldCount, valuesPerField)),
      valuesPerField_(valuesPerField > 0 ? valuesPerField : 0) {}

ReplicatedActor::~ReplicatedActor() = default;

uint32_t ReplicatedActor::GetSnapshotBitCount() const {
  // For example, 100 dirty bits with 2 values per field give 200 bits; ApplySnapshot then needs
  // (200 + 7) / 8 = 25 payload bytes.
  uint64_t bits = static_cast<uint64_t>(descriptor_.GetDirtyBitCount()) *
                  static_cast<uint64_t>(valuesPerField_ > 0 ? valuesPerField_ : 1);
  return bits > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bits);
}

void ReplicatedActor::EncodeHeader(const SnapshotHeader& header, uint8_t out[kHeaderBytes]) {
  // The four fields are copied in order at offsets 0, 4, 8 and 12 in the machine's own byte order.
  std::memcpy(out, &header.id, 4);
  std::memcpy(out + 4, &header.timeScale, 4);
  std::memcpy(out + 8, &header.rateFactor, 4);
  std::memcpy(out + 12, &header.timeStamp, 4);
}

bool ReplicatedActor::Serialize(float time) {
  // The buffer is cleared first so that Pack starts from an empty buffer rather than appending to
  // the previous snapshot's bits.
  descriptor_.ClearBuffer();
  Pack();
  header_.timeStamp = time;
  // A null buffer or a failed pack means the fields did not fit, and nothing is staged.
  if (!descriptor_.GetBuffer() || descriptor_.Failed()) {
    Log("ReplicatedActor: the snapshot's fields do not fit its %u-bit buffer; nothing sent\n",
        descriptor_.GetCapacityBits());
    return false;
  }
  if (!sendingManager_) return true;

  uint8_t head[kHeaderBytes];
  EncodeHeader(header_, head);
  size_t bits = descriptor_.GetPackedByteCount();
  uint32_t before = sendingManager_->GetStagingLength();
  sendingManager_->AppendStaging(head, kHeaderBytes);
  sendingManager_->AppendStaging(descriptor_.GetBuffer(), bits);
  // Both appends must have taken every byte; the staging buffer has to grow by exactly the header
  // and the packed bytes.
  bool staged = sendingManager_->GetStagingLength() == before + kHeaderBytes + bits;
  int rc = sendingManager_->CompressStaging();
  if (!staged || rc != 0 || sendingManager_->GetBlockLength() == 0) {
    Log("ReplicatedActor: the snapshot could not be compressed; nothing sent\n");
    return false;
  }
  return true;
}

bool ReplicatedActor::ApplySnapshot(const void* bytes, size_t length) {
  if (!bytes || length < kHeaderBytes) {
    Log("ReplicatedActor: snapshot of %zu bytes has no whole header; dropped\n", bytes ? length : 0);
    return false;
  }
  ByteReader r(bytes, length, "snapshot");
  SnapshotHeader h;
  h.id = r.ReadI32();
  h.timeScale = r.ReadFloat();
  h.rateFactor = r.ReadFloat();
  h.timeStamp = r.ReadFloat();
  // A header value that is not finite would carry into the flow times, so the whole snapshot is
  // refused.
  if (!std::isfinite(h.timeScale) || !std::isfinite(h.rateFactor) || !std::isfinite(h.timeStamp)) {
    Log("ReplicatedActor: snapshot %d carries a value that is not a number; dropped\n", h.id);
    return false;
  }
  // Datagrams overtake each other: once a snapshot has been applied, an
  // older one would move everything back in time.
  if (!firstPending_ && h.timeStamp < flow_.lastAppliedStamp) return false;

  // The payload is what follows the header and must cover every bit the fields need.
  size_t payload = length - kHeaderBytes;
  uint64_t needed = (static_cast<uint64_t>(GetSnapshotBitCount()) + 7) / 8;
  if (payload < needed) {
    Log("ReplicatedActor: snapshot %d of %zu bytes is shorter than the %llu its fields need; dropped\n",
        h.id, length, static_cast<unsigned long long>(needed + kHeaderBytes));
    return false;
  }

  // The header is taken only after every check has passed, so a dropped snapshot leaves the
  // previous header in place.
  header_ = h;
  descriptor_.SetReadBuffer(static_cast<const uint8_t*>(bytes) + kHeaderBytes, payload);
  ApplyHeader(h, true);
  bool whole = !descriptor_.Failed();
  if (!whole) Log("ReplicatedActor: snapshot %d ended before its last field\n", h.id);
  // The bytes belong to the caller and are gone after this call.
  descriptor_.SetReadBuffer(nullptr, 0);
  return whole;
}

// The time scale is not compared here, so only drift can make the host's view resync.
void ReplicatedActor::ApplyLocalSnapshot(const SnapshotHeader& header) { ApplyHeader(header, false); }

void ReplicatedActor::ApplyLocalSnapshotFrom(const ReplicatedActor& server) {
  const FlowDescriptor* source = server.GetDescriptor();
  // Without a packed buffer on the server, the read buffer is set empty.
  descriptor_.SetReadBuffer(source->GetBuffer(), source->GetBuffer() ? source->GetPackedByteCount() : 0);
  ApplyLocalSnapshot(server.GetHeader());
}

void ReplicatedActor::ApplyHeader(const SnapshotHeader& header, bool compareTimeScale) {
  flow_.lastAppliedStamp = header.timeStamp;
  flow_.serverFlowTime = header.timeStamp;

  // Interval between snapshots, measured on the millisecond clock (its
  // difference is right across the 32-bit wrap).
  uint32_t nowMs = platform::Milliseconds();
  // The first snapshot has no earlier one to measure from, so both intervals start at
  // kMinInterval.
  if (!received_) {
    received_ = true;
    flow_.measuredInterval = kMinInterval;
    flow_.clampedInterval = kMinInterval;
  } else {
    // The gap is converted to seconds and clamped; 50 ms gives 0.05, 20 ms gives 0.0333334, and
    // 2000 ms gives 1.2 while measuredInterval keeps 2.0.
    float measured = static_cast<float>(nowMs - lastReceiveMs_) * 0.001f;
    flow_.measuredInterval = measured;
    if (measured <= kMinInterval)
      flow_.clampedInterval = kMinInterval;
    else if (measured >= kMaxInterval)
      flow_.clampedInterval = kMaxInterval;
    else
      flow_.clampedInterval = measured;
  }
  lastReceiveMs_ = nowMs;
  flow_.lastReceiveClock = SecondsNow();

  // Jump onto the server's flow time when the race speed changed, or when
  // the viewer drifted too far between snapshots that came close together
  // (after a long gap the drift says nothing).
  bool resync = compareTimeScale && header.timeScale != flow_.timeScale;
  // The lag is how far the server advanced from its reference minus how far the viewer did; a
  // server at +1.0 and a viewer at +0.6 give 0.4, which is at least 0.3 and so causes a resync.
  float lag = (flow_.serverFlowTime - flow_.serverReference) - (flow_.clientFlowTime - flow_.clientReference);
  if (flow_.measuredInterval <= kResyncMaxInterval && std::fabs(lag) >= kResyncLag) resync = true;
  if (resync) {
    flow_.clientReference = flow_.serverReference;
    flow_.clientFlowTime = flow_.serverFlowTime;
  }

  // The time scale is stored only after the comparison above; storing it earlier would hide any
  // change in speed.
  flow_.timeScale = header.timeScale;
  flow_.rateFactor = header.rateFactor;
  flow_.carried = 0.0f;
  flow_.catchUp = 1;
  flow_.newSnapshot = 1;

  // The descriptor is rewound so that Unpack reads from the first field.
  descriptor_.Rewind();
  Unpack();

  // firstPending_ is cleared by the first snapshot applied by either path; from then on, older
  // time stamps are ignored.
  if (firstPending_) {
    firstSnapshot_ = 1;
    firstPending_ = 0;
  } else {
    firstSnapshot_ = 0;
  }
}
