#pragma once
// Stream sockets whose connection object has closed them in order but whose
// last queued bytes the kernel did not take yet. The drain keeps sending
// them at every NetManager::Update, then shuts the sending side and waits
// for the peer's end of stream before it closes the descriptor, so that the
// peer reads everything and sees an orderly end rather than a reset. Every
// socket is closed at its deadline at the latest; nothing here blocks except
// Finish, which the manager calls once at shutdown with a short bound.
#include <cstddef>
#include <cstdint>

class MemoryBlock;

class SocketDrain {
public:
  // How long a closed connection may linger, in milliseconds.
  static constexpr uint32_t kLingerMs = 3000;

  explicit SocketDrain(MemoryBlock* pool) : pool_(pool) {}
  ~SocketDrain();
  SocketDrain(const SocketDrain&) = delete;
  SocketDrain& operator=(const SocketDrain&) = delete;

  // Takes over socket with the length bytes still to send (copied).
  // Returns false when the bytes cannot be kept; the socket is closed then.
  bool Add(int socket, const uint8_t* data, uint32_t length);
  // Sends what it can and closes the sockets that are done or overdue.
  void Pump();
  // Waits at most maxWaitMs in all for the remaining sockets, then closes
  // every one of them.
  void Finish(uint32_t maxWaitMs);
  int Count() const { return count_; }

private:
  struct Entry {
    int socket;
    uint8_t* data;
    uint32_t length;
    uint32_t sent;
    uint32_t deadline;
    bool shut;  // everything sent, sending side shut down
  };
  // Advances one entry; true when it is finished (closed).
  bool Step(Entry& e, uint32_t now);
  void CloseEntry(Entry& e);

  MemoryBlock* pool_;
  Entry* entries_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};
