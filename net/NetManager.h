#pragma once
// Owns the network library's memory, the table of live connection objects,
// the deferred close and delete lists worked off once per frame, the shared
// list into which received messages are decoded, the zlib streams and buffers
// of compressed blocks, and the socket notifier that stands in for the
// notification window: every socket event reaches the components holding
// that socket from Update, on the main thread.
#include <cstddef>
#include <cstdint>

#include "net/AddressLogTallies.h"
#include "platform/SocketNotifier.h"
#include "script/ScriptArgList.h"

class ComponentList;
class MemoryBlock;
class SocketDrain;
class NetClient;
class NetComponent;
struct z_stream_s;

// Limits that keep peers from taking a host's connections and memory. Past
// a limit the offending connection that each limit names is closed with a
// log line; every other connection is still served.
struct NetLimits {
  // Connections accepted by the servers and open at once. At the cap, the
  // oldest accepted connection that has never completed a message is closed
  // to make room; when every one has, the newcomer is closed as soon as it
  // is taken, before any script hears of it.
  uint32_t maxConnections = 256;
  // An accepted connection that has not completed its first message this
  // long (by the process clock) after it was taken is closed; 0 waits for
  // ever.
  uint32_t firstMessageTimeoutMs = 10000;
  // Bytes the stream connections hold now of what they received, all
  // together: what their receive buffers hold unread (records not yet
  // complete, or waiting for their frame) and the raw blocks they keep.
  // Past it, the connection that holds the most is closed, and the next
  // largest holder, until the rest fits: what others send never closes a
  // connection that holds little.
  uint32_t maxBufferedBytes = 64u << 20;
  // A record must be complete this long after its first byte came, plus
  // the time its announced length takes at recordBytesPerSecond; however
  // slowly its bytes keep coming, a connection still inside it then is
  // closed. 0 waits for ever.
  uint32_t stuckTimeoutMs = 30000;
  uint32_t recordBytesPerSecond = 16384;
  // What one accepted connection may have handled in one frame: records
  // (messages and blocks), and bytes (of messages, of the content of opened
  // compressed blocks, of raw blocks). The rest waits in its buffer for the
  // next frames, and nothing more is read from its socket meanwhile; the
  // first record of a frame always passes. 0: no bound.
  uint32_t recordsPerFrame = 32;
  uint32_t bytesPerFrame = 64 * 1024;
  // Messages of an accepted connection that no handler takes: it may have
  // refusedAllowance of them at once, and regains one every refusedRefillMs;
  // past that it is closed. 0: no bound.
  uint32_t refusedAllowance = 64;
  uint32_t refusedRefillMs = 1000;
};

class NetManager {
public:
  // Size of the "Net" block (managed mode).
  static constexpr int32_t kBlockSize = 0x1000000;

  NetManager();
  // Deletes the queued components, then every component still registered
  // (scripts hold connections only by handle, so nothing else frees them),
  // then the buffers, the zlib streams and the "Net" block.
  ~NetManager();
  NetManager(const NetManager&) = delete;
  NetManager& operator=(const NetManager&) = delete;

  MemoryBlock* Pool() const { return block_; }

  // Component table. Slots start at 32 and double; free slots are reused.
  void Register(NetComponent* component);
  void Unregister(NetComponent* component);
  uint32_t GetCapacity() const { return capacity_; }
  NetComponent* GetSlot(uint32_t index) const { return index < capacity_ ? table_[index] : nullptr; }
  int GetRegisteredCount() const;
  // The first registered component, in table order, of this type and port.
  NetComponent* FindComponent(uint32_t type, uint16_t port) const;

  void QueueDelete(NetComponent* component);
  void QueueClose(NetComponent* component);
  // Drops a component from both deferred lists (its destructor calls this).
  void ForgetQueued(NetComponent* component);
  int GetQueuedCloseCount() const;
  void RequestFlush() { flushRequested_ = 1; }

  // Once per frame: a new frame's budgets, socket events, then the records
  // that earlier frames left waiting, then the loopback flush, then the
  // connections stuck inside a record, then the queued closes, then the
  // queued deletions, then the sockets still draining.
  void Update();
  // Counts the frames (Update calls): the accepted connections' budgets are
  // per frame.
  uint32_t Frame() const { return frame_; }
  // Delivers waiting socket events (waiting at most timeoutMs for the first).
  int PollSockets(int timeoutMs = 0);
  // Calls OnSocketEvent on every registered component holding the socket,
  // in table order.
  void DispatchSocketEvent(int socket, uint32_t eventWord);
  platform::SocketNotifier& Notifier() { return notifier_; }
  // Sockets closed in order that still send their last bytes.
  SocketDrain& Drain() { return *drain_; }
  // How long the manager's destructor waits, in all, for those sockets.
  static constexpr uint32_t kShutdownDrainMs = 500;

  ScriptArgList& GetDecodeList() { return decodeList_; }

  const NetLimits& Limits() const { return limits_; }
  void SetLimits(const NetLimits& limits) { limits_ = limits; }
  // Accepted connections open now, and the bytes the stream connections
  // hold (NetClient keeps both up to date).
  uint32_t AcceptedConnections() const { return acceptedOpen_; }
  uint64_t BufferedBytes() const { return bufferedBytes_; }
  void CountAccepted(int delta) { acceptedOpen_ += static_cast<uint32_t>(delta); }
  void AdjustBuffered(int64_t delta) { bufferedBytes_ += static_cast<uint64_t>(delta); }
  // Stream connections in the order they were made: a larger number is a
  // newer connection.
  uint32_t NextConnectionNumber() { return ++connectionNumber_; }
  // Closes the connections that hold the most (the newest of equal ones
  // first) until the held bytes fit the limit. False when client itself
  // was closed.
  bool EnforceBufferLimit(const NetClient* client);
  // At the connection cap: closes the oldest accepted connection that has
  // never completed a message. False when there is none.
  bool EvictUnproven();
  // What the accepted stream connections make the program log (taking them,
  // their messages, their closes), counted by kind for each address besides
  // each connection's own count: the first line of a kind that a connection
  // writes is its address's to judge (NetClient), so that an address that
  // opens connections by the thousand, each of which writes a line or two,
  // costs a few lines a window, not a few lines a connection.
  static constexpr uint32_t kConnectionLinesPerKind = 4;
  AddressLogTallies& ConnectionTallies() { return connectionTallies_; }
  // What the network itself writes about what the connections of an
  // address that have not logged in sent (a refused message, a record that
  // cannot be read, a close), counted for the address alone, line by line,
  // across all its connections: a line of each kind a window (each line's
  // text a kind: a refused message's name tells its kind), and a budget of
  // kRefusalLines lines of all kinds, given back a line a window, so that
  // one connection's first refused messages are each written while an
  // address that keeps at it writes a line a window (and one that counts
  // the rest).
  static constexpr uint32_t kRefusalLinesPerKind = 1;
  static constexpr uint32_t kRefusalLines = 12;
  AddressLogTallies& RefusalTallies() { return refusalTallies_; }

  // Compressed blocks: 0xFFFF, u32 total (header included), u32 content
  // length, then one zlib stream of the content.
  static constexpr uint32_t kBlockHeader = 10;
  void AppendStaging(const void* bytes, size_t length);
  uint32_t GetStagingLength() const { return stagingLength_; }
  // Packs the staging content into one compressed block in the block buffer
  // and empties the staging buffer. Returns 0 (Z_OK) on success; on failure
  // the block length is 0 and the result is zlib's error.
  int CompressStaging();
  // Opens the compressed block of total bytes at block into the block
  // buffer. False, with a log line, when the header is not a compressed
  // block's, the content length exceeds maxContent, the zlib stream is
  // damaged or it yields another length than stated.
  bool InflateBlock(const uint8_t* block, uint32_t total, uint32_t maxContent);
  const uint8_t* GetBlock() const { return blockBuffer_; }
  uint32_t GetBlockLength() const { return blockLength_; }

private:
  bool GrowBlockBuffer(size_t needed);
  // Closes the connections stuck inside a record past its time, and the
  // accepted ones that never completed a message in theirs; writes the
  // connections' log counts whose window is over.
  void CloseStuckConnections();
  // Handles, within this frame's budget, the records that accepted
  // connections hold from earlier frames.
  void ResumeWaitingRecords();
  NetClient* LargestHolder() const;
  static void* ZAlloc(void* opaque, unsigned items, unsigned size);
  static void ZFree(void* opaque, void* address);

  MemoryBlock* block_;
  uint32_t shuttingDown_ = 0;
  ComponentList* toDelete_;
  ComponentList* toClose_;
  uint32_t flushRequested_ = 0;
  NetComponent** table_ = nullptr;
  uint32_t capacity_ = 0;
  ScriptArgList decodeList_;
  z_stream_s* deflate_ = nullptr;
  z_stream_s* inflate_ = nullptr;
  uint8_t* blockBuffer_ = nullptr;
  uint32_t blockCapacity_ = 0;
  uint32_t blockLength_ = 0;
  uint32_t stagingLength_ = 0;
  uint32_t stagingCapacity_ = 0;
  uint8_t* staging_ = nullptr;
  platform::SocketNotifier notifier_;
  SocketDrain* drain_;
  NetLimits limits_;
  AddressLogTallies connectionTallies_{kConnectionLinesPerKind};
  AddressLogTallies refusalTallies_{kRefusalLinesPerKind, kRefusalLines};
  uint32_t acceptedOpen_ = 0;
  uint64_t bufferedBytes_ = 0;
  uint32_t connectionNumber_ = 0;
  uint32_t frame_ = 0;
};
