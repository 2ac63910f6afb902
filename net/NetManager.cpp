/*
 * Owns the "Net" memory block and everything allocated in it: the slot table of registered
 * components, the deferred close and delete lists, the socket drain, two zlib streams and the
 * staging and block buffers. Update drives one frame by polling the socket notifier, whose events
 * SocketEventSink routes through DispatchSocketEvent to every component holding the socket, then
 * working off waiting records, the loopback flush, stuck connections, queued closes and deletions,
 * and the drain. AppendStaging collects plain bytes, CompressStaging packs them into the block
 * buffer behind a 10-byte header, and InflateBlock unpacks a received block into that same buffer,
 * so each result must be read before the next call.
 */
#include "net/NetManager.h"

#include <zlib.h>

#include <cstring>

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetComponent.h"
#include "net/NetPool.h"
#include "net/SocketDrain.h"

namespace {

// Starting size of both the staging and the block buffer, and the size growth doubles from when a
// buffer has no capacity.
constexpr uint32_t kInitialBuffer = 1024;
constexpr uint32_t kInitialSlots = 32;

// Adapts the notifier's plain callback to the manager: the context is the NetManager that
// PollSockets passes in.
void SocketEventSink(int socket, uint32_t eventWord, void* context) {
  static_cast<NetManager*>(context)->DispatchSocketEvent(socket, eventWord);
}

}  // namespace

// zlib allocator hook: opaque is the manager set in the constructor, so zlib's internal state
// comes out of the "Net" block; the product is computed in size_t.
void* NetManager::ZAlloc(void* opaque, unsigned items, unsigned size) {
  auto* self = static_cast<NetManager*>(opaque);
  return NetAlloc(self->block_, static_cast<size_t>(items) * size);
}

void NetManager::ZFree(void* opaque, void* address) {
  NetFree(static_cast<NetManager*>(opaque)->block_, address);
}

NetManager::NetManager() {
  block_ = new MemoryBlock(MEMBLOCK_MANAGED, kBlockSize, "Net");
  toClose_ = new ComponentList(block_);
  toDelete_ = new ComponentList(block_);
  drain_ = new SocketDrain(block_);

  // The streams are allocated in the block; zalloc, zfree and opaque must be set before
  // deflateInit and inflateInit, which already allocate through them.
  deflate_ = static_cast<z_stream_s*>(NetAlloc(block_, sizeof(z_stream)));
  inflate_ = static_cast<z_stream_s*>(NetAlloc(block_, sizeof(z_stream)));
  for (z_stream_s* z : {deflate_, inflate_}) {
    std::memset(z, 0, sizeof(z_stream));
    z->zalloc = &NetManager::ZAlloc;
    z->zfree = &NetManager::ZFree;
    z->opaque = this;
  }
  // A failed init is only logged; the manager is still built.
  if (deflateInit(deflate_, Z_DEFAULT_COMPRESSION) != Z_OK) Log("(NET) deflate stream not ready\n");
  if (inflateInit(inflate_) != Z_OK) Log("(NET) inflate stream not ready\n");

  blockBuffer_ = static_cast<uint8_t*>(NetAlloc(block_, kInitialBuffer));
  // A failed allocation leaves capacity 0, so the first growth starts again from kInitialBuffer.
  blockCapacity_ = blockBuffer_ ? kInitialBuffer : 0;
  staging_ = static_cast<uint8_t*>(NetAlloc(block_, kInitialBuffer));
  stagingCapacity_ = staging_ ? kInitialBuffer : 0;
}

NetManager::~NetManager() {
  // Set first so that QueueClose and QueueDelete, called by the destructors below, add nothing to
  // lists that are being torn down.
  shuttingDown_ = 1;
  // Queued closes are dropped: the components go away below.
  toClose_->FreeNodes();
  toDelete_->DeleteAll();
  delete toClose_;
  delete toDelete_;
  toClose_ = nullptr;
  toDelete_ = nullptr;
  // Whatever is still registered belongs to nobody now (scripts hold only
  // handles); each destructor clears its own slot, and any component it
  // deletes clears theirs.
  int leftOver = 0;
  // capacity_ is read again at each step because a destructor may unregister others or register
  // new components.
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (NetComponent* c = table_[i]) {
      ++leftOver;
      delete c;
    }
  }
  if (leftOver) LogLevel(2, "(NET) %d connection objects deleted at shutdown\n", leftOver);
  connectionTallies_.Flush(true);
  refusalTallies_.Flush(true);
  // Connections closed in order get a short last chance to deliver.
  drain_->Finish(kShutdownDrainMs);
  delete drain_;
  drain_ = nullptr;

  // The streams end before their memory and the block go, as deflateEnd and inflateEnd free
  // through ZFree into block_.
  deflateEnd(deflate_);
  inflateEnd(inflate_);
  NetFree(block_, deflate_);
  NetFree(block_, inflate_);
  NetFree(block_, blockBuffer_);
  NetFree(block_, staging_);
  NetFree(block_, table_);
  table_ = nullptr;
  capacity_ = 0;
  // The decode list's values live in the script values' block, not here.
  delete block_;
}

void NetManager::Register(NetComponent* component) {
  if (!component) return;
  // Reuses the first empty slot; only a full table grows.
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (!table_[i]) {
      table_[i] = component;
      return;
    }
  }
  uint32_t old = capacity_;
  // Capacity goes 0, 32, 64, 128; on a failed allocation the component stays unregistered and only
  // a log line tells.
  uint32_t grown = old ? old * 2 : kInitialSlots;
  auto** table = static_cast<NetComponent**>(NetAlloc(block_, sizeof(NetComponent*) * grown));
  if (!table) {
    Log("(NET) component table cannot grow to %u slots\n", grown);
    return;
  }
  std::memset(table, 0, sizeof(NetComponent*) * grown);
  if (old) std::memcpy(table, table_, sizeof(NetComponent*) * old);
  NetFree(block_, table_);
  table_ = table;
  capacity_ = grown;
  // Slot old is the first of the new empty slots, as the copy filled only 0 to old-1.
  table_[old] = component;
}

void NetManager::Unregister(NetComponent* component) {
  // Also while shutting down: the final sweep relies on cleared slots so
  // that nothing is deleted twice.
  for (uint32_t i = 0; i < capacity_; ++i) {
    // Clears only the first slot holding the component.
    if (table_[i] == component) {
      table_[i] = nullptr;
      return;
    }
  }
}

int NetManager::GetRegisteredCount() const {
  int n = 0;
  for (uint32_t i = 0; i < capacity_; ++i)
    if (table_[i]) ++n;
  return n;
}

NetComponent* NetManager::FindComponent(uint32_t type, uint16_t port) const {
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetComponent* c = table_[i];
    if (c && c->GetType() == type && c->GetPort() == port) return c;
  }
  return nullptr;
}

void NetManager::QueueDelete(NetComponent* component) {
  // Ignored while shutting down and after the lists are deleted.
  if (shuttingDown_ || !toDelete_) return;
  toDelete_->Add(component);
}

void NetManager::QueueClose(NetComponent* component) {
  if (shuttingDown_ || !toClose_) return;
  toClose_->Add(component);
}

// The lists are null once the destructor has deleted them, so a component destroyed in the final
// sweep skips this.
void NetManager::ForgetQueued(NetComponent* component) {
  if (toClose_) toClose_->Remove(component);
  if (toDelete_) toDelete_->Remove(component);
}

int NetManager::GetQueuedCloseCount() const { return toClose_ ? toClose_->GetCount() : 0; }

int NetManager::PollSockets(int timeoutMs) { return notifier_.Pump(timeoutMs, &SocketEventSink, this); }

void NetManager::DispatchSocketEvent(int socket, uint32_t eventWord) {
  // Every holder of the socket hears the event (an actor server and the
  // per-player clients that borrow its socket); the table may change while
  // a handler runs, so its size is read again at every step.
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetComponent* c = table_[i];
    // A removed component leaves its slot null, which the check skips.
    if (c && c->GetSocket() == socket) c->OnSocketEvent(socket, eventWord);
  }
}

void NetManager::Update() {
  // Incremented first, so every budget keyed on Frame() starts fresh before any socket event of
  // this frame is handled.
  ++frame_;
  // Timeout 0: only events already waiting are delivered; Update never blocks.
  PollSockets(0);
  ResumeWaitingRecords();
  // Cleared before flushing, so a RequestFlush made during a flush is served next frame.
  if (flushRequested_) {
    flushRequested_ = 0;
    for (uint32_t i = 0; i < capacity_; ++i) {
      NetComponent* c = table_[i];
      if (c && c->GetType() == NET_TYPE_LOCAL_CLIENT)
        if (auto* client = dynamic_cast<NetClient*>(c)) client->Flush(1);
    }
  }
  // Stuck connections are closed before the queued closes run, so their closes are worked off in
  // the same frame.
  CloseStuckConnections();
  if (toClose_->GetCount() > 0) toClose_->CloseAll();
  if (toDelete_->GetCount() > 0) toDelete_->DeleteAll();
  connectionTallies_.Flush(false);
  refusalTallies_.Flush(false);
  drain_->Pump();
}

// --- compressed blocks ---

void NetManager::AppendStaging(const void* bytes, size_t length) {
  // A null pointer or zero length changes nothing.
  if (!bytes || length == 0) return;
  size_t needed = static_cast<size_t>(stagingLength_) + length;
  // Lengths are kept in 32 bits; on this refusal or on failed growth the new bytes are dropped and
  // the staged ones stay.
  if (needed > 0xFFFFFFFFu) {
    Log("(NET) staging buffer cannot hold %zu bytes\n", needed);
    return;
  }
  if (needed > stagingCapacity_) {
    size_t cap = stagingCapacity_ ? stagingCapacity_ : kInitialBuffer;
    while (cap < needed) cap *= 2;
    void* grown = NetGrow(block_, staging_, stagingLength_, cap);
    if (!grown) {
      Log("(NET) staging buffer cannot grow to %zu bytes\n", cap);
      return;
    }
    staging_ = static_cast<uint8_t*>(grown);
    stagingCapacity_ = static_cast<uint32_t>(cap);
  }
  std::memcpy(staging_ + stagingLength_, bytes, length);
  stagingLength_ = static_cast<uint32_t>(needed);
}

// Example: capacity 1024 and 5000 needed gives 2048, 4096, then 8192; smaller requests change
// nothing.
bool NetManager::GrowBlockBuffer(size_t needed) {
  if (needed <= blockCapacity_) return true;
  size_t cap = blockCapacity_ ? blockCapacity_ : kInitialBuffer;
  while (cap < needed) cap *= 2;
  if (cap > 0xFFFFFFFFu) return false;
  // Passes 0 as the length in use: every caller refills the buffer from its start.
  void* grown = NetGrow(block_, blockBuffer_, 0, cap);
  if (!grown) {
    Log("(NET) block buffer cannot grow to %zu bytes\n", cap);
    return false;
  }
  blockBuffer_ = static_cast<uint8_t*>(grown);
  blockCapacity_ = static_cast<uint32_t>(cap);
  return true;
}

int NetManager::CompressStaging() {
  blockLength_ = 0;
  // Room for the worst case zlib allows, not a guess at the ratio.
  size_t room = deflateBound(deflate_, stagingLength_);
  // Never less than twice the input, besides the header, so Z_FINISH has room to end the stream in
  // one call.
  if (room < static_cast<size_t>(stagingLength_) * 2) room = static_cast<size_t>(stagingLength_) * 2;
  if (!GrowBlockBuffer(room + kBlockHeader)) {
    // Staged bytes are discarded on every outcome, success or not.
    stagingLength_ = 0;
    return Z_MEM_ERROR;
  }
  deflate_->next_in = staging_;
  deflate_->avail_in = stagingLength_;
  deflate_->next_out = blockBuffer_ + kBlockHeader;
  deflate_->avail_out = blockCapacity_ - kBlockHeader;
  // One call with Z_FINISH compresses the whole staging buffer; total_out counts from 0 because
  // the stream is reset after each block.
  int rc = deflate(deflate_, Z_FINISH);
  uint32_t compressed = static_cast<uint32_t>(deflate_->total_out);
  uint32_t content = stagingLength_;
  stagingLength_ = 0;
  if (rc != Z_STREAM_END) {
    Log("(NET) compression of %u bytes failed (zlib %d)\n", content, rc);
    deflateReset(deflate_);
    // Z_OK here means the output ran out before the stream ended, reported as Z_BUF_ERROR; the
    // stream is reset so the next block starts clean.
    return rc == Z_OK ? Z_BUF_ERROR : rc;
  }
  // Header fields are copied in host byte order. Example: 300 staged bytes compressing to 120 give
  // marker 0xFFFF, total 130, content 300.
  uint16_t marker = 0xFFFF;
  uint32_t total = compressed + kBlockHeader;
  std::memcpy(blockBuffer_, &marker, 2);
  std::memcpy(blockBuffer_ + 2, &total, 4);
  std::memcpy(blockBuffer_ + 6, &content, 4);
  blockLength_ = total;
  return deflateReset(deflate_);
}

bool NetManager::InflateBlock(const uint8_t* block, uint32_t total, uint32_t maxContent) {
  blockLength_ = 0;
  // A null block reads as empty, so the header reads fail; fewer than 10 bytes fail the same way.
  ByteReader r(block, block ? total : 0, "NET compressed block");
  uint16_t marker = r.ReadU16();
  uint32_t stated = r.ReadU32();
  uint32_t content = r.ReadU32();
  if (r.Failed()) return false;
  // The stated total must equal the bytes given, which also makes total at least kBlockHeader
  // before it is subtracted below.
  if (marker != 0xFFFF || stated != total) {
    r.Fail("not a compressed block of %u bytes (marker 0x%04X, total %u)", total, marker, stated);
    return false;
  }
  if (content > maxContent) {
    r.Fail("content of %u bytes is more than the %u allowed", content, maxContent);
    return false;
  }
  // At least 1 byte is asked for, so an empty content still has a buffer for next_out.
  if (!GrowBlockBuffer(content ? content : 1)) return false;
  inflate_->next_in = const_cast<uint8_t*>(block + kBlockHeader);
  inflate_->avail_in = total - kBlockHeader;
  inflate_->next_out = blockBuffer_;
  inflate_->avail_out = content;
  // avail_out is exactly the stated content, so a stream that would yield more cannot end and is
  // rejected below.
  int rc = inflate(inflate_, Z_FINISH);
  uint32_t produced = static_cast<uint32_t>(inflate_->total_out);
  // Reset on every outcome so the next block decodes from a fresh stream.
  inflateReset(inflate_);
  if (rc != Z_STREAM_END || produced != content) {
    r.Fail("damaged content (zlib %d, %u of %u bytes)", rc, produced, content);
    return false;
  }
  blockLength_ = content;
  return true;
}
