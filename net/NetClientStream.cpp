// The stream side of NetClient: cutting received bytes into records,
// opening compressed blocks, keeping raw blocks, and delivering messages and
// progress to the bound script component.
#include <cstring>

#include "core/Log.h"
#include "core/LogGate.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "net/NetNatives.h"
#include "net/NetPool.h"
#include "platform/Clock.h"
#include "script/ComponentMessages.h"

namespace {

constexpr uint16_t kCompressedMarker = 0xFFFF;
constexpr uint16_t kRawMarker = 0xFFFE;
constexpr uint32_t kRawHeader = 6;

uint16_t PeekU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint32_t PeekU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool NetClient::Unproven() const {
  return accepted_ && !admitted_ && holder_ != nullptr && holder_->Senders().Names(component_);
}

void NetClient::ReportProgress(float ratio) {
  if (!component_) return;
  events_.At(0)->SetString("Progress");
  events_.At(1)->SetString("Database reception...");
  events_.At(2)->SetFloat(ratio);
  events_.SetCount(3);
  SendComponentMessage(component_, events_);
}

void NetClient::DispatchMessage(ScriptArgList& message) {
  if (holder_) holder_->SetCurrentClient(this);
  // Who may send the message is checked before any handler runs.
  if (holder_ && !holder_->Senders().Allows(component_, message, *this)) {
    CountRefusal();
    return;
  }
  if (!DeliverPeerMessage(component_, message)) CountRefusal();
}

void NetClient::SendRawBlock(const void* data, uint32_t size) {
  if (size > kReceiveLimit - 1 - kRawHeader) {
    Log("(NET) raw block of %u bytes not sent: a peer takes at most %u\n", size,
        kReceiveLimit - 1 - kRawHeader);
    ++stats_.errors;
    return;
  }
  uint16_t marker = kRawMarker;
  uint32_t total = size + kRawHeader;
  SendBytes(&marker, 2);
  SendBytes(&total, 4);
  SendBytes(data, size);
}

void NetClient::ReleaseRawBlock() {
  NetFree(Pool(), rawBlock_);
  rawBlock_ = nullptr;
  rawSize_ = 0;
  AccountBuffered();
}

void NetClient::StreamError(const char* reason) {
  Log("%s", reason);
  Close(NET_ERROR_STREAM);
  // Whatever kind of connection this is, nothing more of it is parsed.
  DropReceived();
}

void NetClient::ShrinkReceiveBuffer() {
  const uint32_t kept = recvEnd_ - recvStart_;
  if (recvCapacity_ <= kIdleBuffer || static_cast<uint64_t>(kept) * 4 > recvCapacity_) return;
  uint32_t cap = kIdleBuffer;
  while (cap < kept * 2) cap *= 2;
  auto* fresh = static_cast<uint8_t*>(NetAlloc(Pool(), cap));
  if (!fresh) return;
  if (kept) std::memcpy(fresh, recvBuffer_ + recvStart_, kept);
  inflatedEnd_ = inflatedEnd_ > recvStart_ ? inflatedEnd_ - recvStart_ : 0;
  NetFree(Pool(), recvBuffer_);
  recvBuffer_ = fresh;
  recvCapacity_ = cap;
  recvStart_ = 0;
  recvEnd_ = kept;
}

bool NetClient::AppendReceived(const uint8_t* bytes, uint32_t length) {
  if (recvEnd_ + static_cast<uint64_t>(length) > recvCapacity_ && recvStart_ > 0) {
    // Parsed bytes leave the front only when room is needed: each byte is
    // moved a bounded number of times, whatever the size of the messages.
    uint32_t kept = recvEnd_ - recvStart_;
    std::memmove(recvBuffer_, recvBuffer_ + recvStart_, kept);
    inflatedEnd_ = inflatedEnd_ > recvStart_ ? inflatedEnd_ - recvStart_ : 0;
    recvStart_ = 0;
    recvEnd_ = kept;
  }
  uint64_t needed = static_cast<uint64_t>(recvEnd_) + length;
  if (needed > recvCapacity_) {
    uint64_t cap = recvCapacity_ ? recvCapacity_ : 2048;
    while (cap < needed) cap *= 2;
    void* grown = NetGrow(Pool(), recvBuffer_, recvEnd_, static_cast<size_t>(cap));
    if (!grown) return false;
    recvBuffer_ = static_cast<uint8_t*>(grown);
    recvCapacity_ = static_cast<uint32_t>(cap);
  }
  std::memcpy(recvBuffer_ + recvEnd_, bytes, length);
  recvEnd_ = static_cast<uint32_t>(needed);
  return true;
}

void NetClient::ParseStream(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0) return;
  // A closed connection reads nothing more.
  if (!IsOpen()) return;
  if (static_cast<uint64_t>(recvEnd_ - recvStart_) + length >= kReceiveLimit) {
    StreamError("Receive limit reached : disconnecting\n");
    return;
  }
  const bool wasEmpty = recvEnd_ == recvStart_;
  if (!AppendReceived(bytes, length)) {
    StreamError("No memory for received data : disconnecting\n");
    return;
  }
  lastReceiveMs_ = platform::Milliseconds();
  if (wasEmpty) recordStartMs_ = lastReceiveMs_;
  AccountBuffered();
  // All connections together hold no more than the limit; this one may be
  // the largest holder.
  if (manager_ && !manager_->EnforceBufferLimit(this)) return;
  ParseBuffered();
}

void NetClient::ParseBuffered() {
  // A handler never feeds this same connection, but if it did, the bytes
  // are buffered and the running loop reads them.
  if (parsing_ || !IsOpen() || recvEnd_ - recvStart_ < 2) return;
  // What the peer makes the program log while its records are handled is
  // counted by kind, not written line by line.
  ScopedLogGate gate(accepted_ ? Gate() : GetLogGate());
  const uint32_t completedBefore = stats_.messagesReceived;
  parsing_ = true;
  while (recvEnd_ - recvStart_ >= 2 && RecordFitsBudget())
    if (!ParseRecord()) break;
  parsing_ = false;
  // The record now at the front began with the last delivery when another
  // one was completed before it; its own clock starts there.
  if (stats_.messagesReceived != completedBefore) {
    completedRecord_ = true;
    recordStartMs_ = lastReceiveMs_;
  }
  if (recvStart_ == recvEnd_) recvStart_ = recvEnd_ = inflatedEnd_ = 0;
  // An opened compressed block or a kept raw block may hold more now.
  ShrinkReceiveBuffer();
  AccountBuffered();
  if (manager_ && !manager_->EnforceBufferLimit(this)) return;
  // The peer has gone: once its last complete record is handled, so is the
  // connection.
  if (peerEnded_ && IsOpen() && !FrontRecordComplete()) Close(0);
}

bool NetClient::FrontRecordComplete() const {
  const uint32_t length = GetPendingRecordLength();
  return length != 0 && recvEnd_ - recvStart_ >= length;
}

bool NetClient::RecordFitsBudget() {
  if (!accepted_ || !manager_) return true;
  if (budgetFrame_ != manager_->Frame()) {
    budgetFrame_ = manager_->Frame();
    spentRecords_ = 0;
    spentBytes_ = 0;
  }
  // The first record of a frame always passes, whatever its size.
  if (spentRecords_ == 0) return true;
  const NetLimits& limits = manager_->Limits();
  if (limits.recordsPerFrame != 0 && spentRecords_ >= limits.recordsPerFrame) return false;
  if (limits.bytesPerFrame == 0) return true;
  // A compressed block costs its content (read from its header), any other
  // record its length.
  const uint32_t available = recvEnd_ - recvStart_;
  const uint8_t* p = recvBuffer_ + recvStart_;
  uint64_t cost = GetPendingRecordLength();
  if (PeekU16(p) == kCompressedMarker && available >= NetManager::kBlockHeader) cost = PeekU32(p + 6);
  return spentBytes_ + cost <= limits.bytesPerFrame;
}

void NetClient::SpendBudget(uint32_t bytes) {
  ++spentRecords_;
  spentBytes_ += bytes;
}

void NetClient::CountRefusal() {
  if (!accepted_ || !manager_) return;
  const NetLimits& limits = manager_->Limits();
  if (limits.refusedAllowance == 0) return;
  if (refusals_.Take(platform::Milliseconds())) return;
  verdict_ = true;
  Log("(NET) %s keeps sending messages that are refused : disconnecting\n", tally_.Peer());
  verdict_ = false;
  Close(NET_ERROR_STREAM);
}

uint32_t NetClient::GetPendingRecordLength() const {
  const uint32_t available = recvEnd_ - recvStart_;
  if (available < 2) return 0;
  const uint8_t* p = recvBuffer_ + recvStart_;
  const uint16_t lead = PeekU16(p);
  if (lead != kCompressedMarker && lead != kRawMarker) return lead;
  return available < kRawHeader ? 0 : PeekU32(p + 2);
}

bool NetClient::ParseRecord() {
  uint32_t available = recvEnd_ - recvStart_;
  const uint8_t* p = recvBuffer_ + recvStart_;
  uint16_t lead = PeekU16(p);

  if (lead == kCompressedMarker || lead == kRawMarker) {
    if (available < kRawHeader) return false;
    uint32_t total = PeekU32(p + 2);
    uint32_t header = lead == kCompressedMarker ? NetManager::kBlockHeader : kRawHeader;
    if (total < header) {
      StreamError("Wrong Block Format : disconnecting\n");
      return false;
    }
    if (total >= kReceiveLimit) {
      StreamError("Block too long : disconnecting\n");
      return false;
    }
    if (lead == kCompressedMarker && recvStart_ < inflatedEnd_) {
      StreamError("Nested compressed block : disconnecting\n");
      return false;
    }
    if (lead == kCompressedMarker && Unproven()) {
      // Weighed by its header before it is all there, let alone opened.
      if (available < NetManager::kBlockHeader) return false;
      if (PeekU32(p + 6) > kUnprovenBlockContent || total - NetManager::kBlockHeader > kUnprovenBlockContent + 1024) {
        StreamError("Compressed block too large before a login : disconnecting\n");
        return false;
      }
    }
    ReportProgress(static_cast<float>(available) / static_cast<float>(total));
    // The progress handler may have closed the connection.
    if (!IsOpen() || recvEnd_ - recvStart_ != available) return false;
    if (available < total) return false;
    ++stats_.messagesReceived;
    ++stats_.messagesReceived2;
    SpendBudget(lead == kCompressedMarker ? PeekU32(p + 6) : total);
    return lead == kCompressedMarker ? OpenCompressedBlock(total) : KeepRawBlock(total);
  }

  uint32_t length = lead;
  if (length > kMaxMessage) {
    StreamError("Message too long : disconnecting\n");
    return false;
  }
  if (length < 2) {
    StreamError("Wrong Message Format : disconnecting\n");
    return false;
  }
  if (available < length) return false;
  ScriptArgList& decoded = manager_->GetDecodeList();
  if (!NetMessage::Read(decoded, p, length)) {
    StreamError("Wrong Message Format : disconnecting\n");
    return false;
  }
  // The message leaves the buffer before its handler runs: whatever the
  // handler does to this connection, the buffer stays consistent.
  recvStart_ += length;
  ++stats_.messagesReceived;
  ++stats_.messagesReceived2;
  SpendBudget(length);
  DispatchMessage(decoded);
  return IsOpen();
}

bool NetClient::OpenCompressedBlock(uint32_t total) {
  uint32_t restStart = recvStart_ + total;
  uint32_t restLength = recvEnd_ - restStart;
  // The opened content is held to the same limit as received bytes, and to
  // a small one before a login.
  uint32_t maxContent = kReceiveLimit - 1 - restLength;
  if (Unproven() && maxContent > kUnprovenBlockContent) maxContent = kUnprovenBlockContent;
  if (!manager_->InflateBlock(recvBuffer_ + recvStart_, total, maxContent)) {
    StreamError("Wrong Compressed Block : disconnecting\n");
    return false;
  }
  const uint8_t* content = manager_->GetBlock();
  uint32_t contentLength = manager_->GetBlockLength();
  if (contentLength <= restStart) {
    // The content takes the place just in front of the bytes that follow.
    recvStart_ = restStart - contentLength;
    if (contentLength) std::memcpy(recvBuffer_ + recvStart_, content, contentLength);
    inflatedEnd_ = restStart;
    return true;
  }
  // Make a gap in front of the rest twice the content's size, so that the
  // rest moves only a few times however many blocks follow.
  uint64_t gap = static_cast<uint64_t>(contentLength) * 2;
  uint64_t needed = gap + restLength;
  if (needed > recvCapacity_) {
    uint64_t cap = recvCapacity_;
    while (cap < needed) cap *= 2;
    auto* fresh = static_cast<uint8_t*>(NetAlloc(Pool(), static_cast<size_t>(cap)));
    if (!fresh) {
      StreamError("No memory for a compressed block : disconnecting\n");
      return false;
    }
    std::memcpy(fresh + gap, recvBuffer_ + restStart, restLength);
    NetFree(Pool(), recvBuffer_);
    recvBuffer_ = fresh;
    recvCapacity_ = static_cast<uint32_t>(cap);
  } else {
    std::memmove(recvBuffer_ + gap, recvBuffer_ + restStart, restLength);
  }
  recvStart_ = static_cast<uint32_t>(gap - contentLength);
  recvEnd_ = static_cast<uint32_t>(gap + restLength);
  std::memcpy(recvBuffer_ + recvStart_, content, contentLength);
  inflatedEnd_ = static_cast<uint32_t>(gap);
  return true;
}

bool NetClient::KeepRawBlock(uint32_t total) {
  uint32_t size = total - kRawHeader;
  NetFree(Pool(), rawBlock_);
  rawBlock_ = static_cast<uint8_t*>(NetAlloc(Pool(), size));
  rawSize_ = 0;
  if (!rawBlock_) {
    StreamError("No memory for a raw block : disconnecting\n");
    return false;
  }
  if (size) std::memcpy(rawBlock_, recvBuffer_ + recvStart_ + kRawHeader, size);
  rawSize_ = size;
  recvStart_ += total;
  return true;
}
