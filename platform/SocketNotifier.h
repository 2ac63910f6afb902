#pragma once
// Turns socket readiness into event words, one poll() per pump, on the
// thread that pumps (the main thread). A socket is watched for a set of
// events, as an asynchronous select would:
//   read     data is waiting (stream or datagram socket);
//   write    the socket can take more bytes, reported only while the owner
//            says its send queue is not empty (SetWantWrite), and once after
//            a connect succeeds;
//   accept   a connection is waiting on a listening socket;
//   connect  a non-blocking connect finished; the error comes from SO_ERROR;
//   close    the peer ended the stream (error 0) or it was reset or failed
//            (the error); reported once, after every waiting byte was read.
// An event word holds the event in its low 16 bits and the error code (an
// errno value) in its high 16 bits. Descriptor 0 is a socket like any other.
#include <cstddef>
#include <cstdint>
#include <poll.h>

#include <vector>

namespace platform {

enum SocketEventCode : uint32_t {
  SOCKET_EVENT_READ = 1,
  SOCKET_EVENT_WRITE = 2,
  SOCKET_EVENT_ACCEPT = 8,
  SOCKET_EVENT_CONNECT = 16,
  SOCKET_EVENT_CLOSE = 32,
};

inline uint32_t MakeSocketEvent(uint32_t event, int error) {
  return (event & 0xFFFFu) | (static_cast<uint32_t>(error) << 16);
}
inline uint32_t SocketEventOf(uint32_t word) { return word & 0xFFFFu; }
inline int SocketErrorOf(uint32_t word) { return static_cast<int>(word >> 16); }

class SocketNotifier {
public:
  using Sink = void (*)(int socket, uint32_t eventWord, void* context);

  SocketNotifier() = default;
  SocketNotifier(const SocketNotifier&) = delete;
  SocketNotifier& operator=(const SocketNotifier&) = delete;

  // Starts watching a socket for the events of mask (SocketEventCode bits),
  // or changes the mask of one already watched. False for a negative socket.
  bool Watch(int socket, uint32_t mask);
  // Stops watching; events already gathered for it are not delivered. Call
  // before the descriptor is closed, since the number is soon reused.
  void Forget(int socket);
  // A non-blocking connect is under way on the socket. When it has not
  // finished after timeoutMs (by the process clock), the connect event is
  // reported with ETIMEDOUT; 0 waits for the system's own verdict.
  void SetConnecting(int socket, uint32_t timeoutMs = 0);
  // The owner has bytes queued that the socket did not take.
  void SetWantWrite(int socket, bool on);

  // Polls every watched socket once, waiting at most timeoutMs (0: not at
  // all), then hands each event to sink. A socket forgotten or re-watched by
  // an earlier event of the same pump gets no stale events. Returns the
  // number of events delivered.
  int Pump(int timeoutMs, Sink sink, void* context);

  int WatchedCount() const { return static_cast<int>(entries_.size()); }

private:
  struct Entry {
    int socket;
    uint32_t mask;
    uint32_t generation;
    int type;  // SOCK_STREAM or SOCK_DGRAM
    bool connecting;
    uint32_t connectDeadline;  // 0: none
    bool wantWrite;
    bool closeReported;
  };
  struct Pending {
    int socket;
    uint32_t generation;
    uint32_t word;
  };

  Entry* Find(int socket);
  const Entry* Find(int socket) const;
  void Examine(Entry& e, short revents);
  void Push(const Entry& e, uint32_t event, int error);
  void CheckConnectTimeouts();

  std::vector<Entry> entries_;
  std::vector<Pending> pending_;
  std::vector<pollfd> fds_;
  std::vector<size_t> index_;
  uint32_t nextGeneration_ = 1;
};

}  // namespace platform
