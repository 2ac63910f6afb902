/*
 * Takes over sockets that are being closed while outgoing bytes remain, and finishes them without
 * blocking. Add copies the bytes and tries to send them at once. Pump steps each entry, sending
 * pieces until the socket would block, then shutting down the send side and reading and discarding
 * input until end of stream or the kLingerMs deadline. Finish waits on the sockets in rounds
 * before it closes whatever is left. Entries sit in a pool array that doubles as it grows.
 */
#include "net/SocketDrain.h"

#include <cstring>

#include "core/Log.h"
#include "net/NetPool.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

SocketDrain::~SocketDrain() {
  // The destructor closes every entry still held, whether or not its bytes went out.
  for (int i = 0; i < count_; ++i) CloseEntry(entries_[i]);
  NetFree(pool_, entries_);
}

bool SocketDrain::Add(int socket, const uint8_t* data, uint32_t length) {
  // From this point the drain owns the socket: every failure path below closes it.
  if (socket < 0) return false;
  if (count_ == capacity_) {
    int grown = capacity_ ? capacity_ * 2 : 8;
    void* p = NetGrow(pool_, entries_, sizeof(Entry) * count_, sizeof(Entry) * grown);
    if (!p) {
      platform::CloseSocket(socket);
      return false;
    }
    entries_ = static_cast<Entry*>(p);
    capacity_ = grown;
  }
  // The entry holds the socket, its bytes, their length, the bytes sent so far, the deadline and
  // whether sending has been shut down.
  Entry e{socket, nullptr, length, 0, platform::Milliseconds() + kLingerMs, false};
  if (length) {
    e.data = static_cast<uint8_t*>(NetAlloc(pool_, length));
    if (!e.data) {
      Log("(NET) no memory to finish sending %u bytes\n", length);
      platform::CloseSocket(socket);
      return false;
    }
    std::memcpy(e.data, data, length);
  }
  entries_[count_++] = e;
  // Often everything goes at once.
  if (Step(entries_[count_ - 1], platform::Milliseconds())) --count_;
  return true;
}

void SocketDrain::CloseEntry(Entry& e) {
  if (e.socket >= 0) platform::CloseSocket(e.socket);
  e.socket = -1;
  NetFree(pool_, e.data);
  e.data = nullptr;
}

bool SocketDrain::Step(Entry& e, uint32_t now) {
  // The bytes go in pieces of at most 64 KiB; 150000 bytes are sent as 65536, 65536 and 18928
  // unless the socket blocks first.
  while (!e.shut && e.sent < e.length) {
    uint32_t piece = e.length - e.sent;
    if (piece > 0x10000) piece = 0x10000;
    long n = platform::SendSocket(e.socket, e.data + e.sent, piece);
    if (n < 0) {
      if (platform::IsWouldBlock(platform::SocketLastError())) break;
      // The peer is gone: what is left cannot be delivered.
      Log("(NET) Error %d : %s\n", platform::SocketLastError(), "Send buffer failed");
      CloseEntry(e);
      return true;
    }
    e.sent += static_cast<uint32_t>(n);
  }
  if (!e.shut && e.sent == e.length) {
    platform::ShutdownSend(e.socket);
    e.shut = true;
  }
  if (e.shut) {
    // Read and drop whatever the peer still sends, until its end of stream.
    uint8_t sink[4096];
    // At most 64 reads of 4096 bytes are made per step, so a peer that keeps sending cannot hold
    // up the loop.
    for (int i = 0; i < 64; ++i) {
      long n = platform::ReceiveSocket(e.socket, sink, sizeof sink);
      if (n > 0) continue;
      if (n < 0 && platform::IsWouldBlock(platform::SocketLastError())) break;
      CloseEntry(e);  // end of stream or an error: done
      return true;
    }
  }
  // The signed difference keeps the deadline test correct across the 32-bit wrap of the
  // millisecond clock.
  if (static_cast<int32_t>(now - e.deadline) >= 0) {
    if (e.sent < e.length)
      Log("(NET) closing a connection with %u bytes it could not send\n", e.length - e.sent);
    CloseEntry(e);
    return true;
  }
  return false;
}

void SocketDrain::Pump() {
  if (count_ == 0) return;
  uint32_t now = platform::Milliseconds();
  // A finished entry is replaced by the last one and i is not advanced, so the moved entry is
  // stepped in the same pass; entry order is not kept.
  for (int i = 0; i < count_;) {
    if (Step(entries_[i], now))
      entries_[i] = entries_[--count_];
    else
      ++i;
  }
}

void SocketDrain::Finish(uint32_t maxWaitMs) {
  // Counted in rounds of the wait itself, not by the process clock, which a
  // test may hold still.
  constexpr uint32_t kRoundMs = 20;
  // A wait of 100 ms allows rounds 0 to 4, which is five rounds of 20 ms.
  for (uint32_t round = 0; count_ > 0 && round * kRoundMs < maxWaitMs; ++round) {
    int fds[64];
    bool write[64];
    int n = 0;
    // Only the first 64 entries are waited on in a round, but Pump still steps all of them.
    for (int i = 0; i < count_ && n < 64; ++i, ++n) {
      fds[n] = entries_[i].socket;
      // Sockets that are still sending wait to become writable; shut ones wait only for input.
      write[n] = !entries_[i].shut;
    }
    platform::WaitSockets(fds, write, n, static_cast<int>(kRoundMs));
    Pump();
  }
  for (int i = 0; i < count_; ++i) CloseEntry(entries_[i]);
  count_ = 0;
}
