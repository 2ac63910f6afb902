/*
 * Keeps a list of watched sockets and, on each Pump, builds a pollfd array from it, polls once,
 * and turns each socket's revents into event words that are queued as Pending records before any
 * is handed to the sink. Watch stamps each entry with a generation number. A queued event is
 * delivered only if its socket is still watched under the same generation. The entry's connect
 * state, want-write flag and close-reported flag decide which poll events are asked for and how
 * the returned revents are read.
 */
#include "platform/SocketNotifier.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "platform/Clock.h"

namespace platform {

namespace {

// Reads and clears the socket's pending error through SO_ERROR. When getsockopt itself fails, its
// errno is returned instead, so 0 means no error was pending.
int TakeSocketError(int socket) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

// True only when getsockopt succeeds and reports a listening socket; any failure counts as not
// listening.
bool IsListening(int socket) {
  int on = 0;
  socklen_t len = sizeof on;
  return getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &on, &len) == 0 && on != 0;
}

}  // namespace

SocketNotifier::Entry* SocketNotifier::Find(int socket) {
  for (Entry& e : entries_)
    if (e.socket == socket) return &e;
  return nullptr;
}

const SocketNotifier::Entry* SocketNotifier::Find(int socket) const {
  for (const Entry& e : entries_)
    if (e.socket == socket) return &e;
  return nullptr;
}

// A new entry starts as a stream socket, and SO_TYPE then records the real type (SOCK_STREAM stays
// if the query fails). Re-watching keeps the connect and want-write state but gives a new
// generation, so events queued under the old one are dropped. It also clears closeReported, so the
// socket is polled again.
bool SocketNotifier::Watch(int socket, uint32_t mask) {
  if (socket < 0) return false;
  Entry* e = Find(socket);
  if (!e) {
    entries_.push_back(Entry{socket, 0, 0, SOCK_STREAM, false, 0, false, false});
    e = &entries_.back();
    int type = SOCK_STREAM;
    socklen_t len = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &len) == 0) e->type = type;
  }
  e->mask = mask;
  e->generation = nextGeneration_++;
  e->closeReported = false;
  return true;
}

// The last entry moves into the freed slot, so entries_ keeps no order. Delivery looks entries up
// by socket rather than by index, so the reorder does not misroute queued events.
void SocketNotifier::Forget(int socket) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].socket == socket) {
      entries_[i] = entries_.back();
      entries_.pop_back();
      return;
    }
  }
}

// Has effect only on a watched socket. A deadline of 0 means none, so a sum that wraps to exactly
// 0 becomes 1: with the clock at 0xFFFFFFF0 and timeoutMs 16 it would otherwise never fire.
void SocketNotifier::SetConnecting(int socket, uint32_t timeoutMs) {
  if (Entry* e = Find(socket)) {
    e->connecting = true;
    e->connectDeadline = 0;
    if (timeoutMs) {
      e->connectDeadline = Milliseconds() + timeoutMs;
      if (e->connectDeadline == 0) e->connectDeadline = 1;
    }
  }
}

void SocketNotifier::CheckConnectTimeouts() {
  uint32_t now = Milliseconds();
  for (Entry& e : entries_) {
    if (!e.connecting || e.connectDeadline == 0) continue;
    // A signed difference keeps the 32-bit clock's wrap harmless: with now 5 and deadline
    // 0xFFFFFFFB the difference is 10, so the deadline has passed.
    if (static_cast<int32_t>(now - e.connectDeadline) < 0) continue;
    e.connecting = false;
    e.connectDeadline = 0;
    // The entry leaves connecting here, so the time-out is reported once and later pumps poll the
    // socket for its mask.
    Push(e, SOCKET_EVENT_CONNECT, ETIMEDOUT);
  }
}

void SocketNotifier::SetWantWrite(int socket, bool on) {
  if (Entry* e = Find(socket)) e->wantWrite = on;
}

// Events outside the socket's mask are dropped here, so Examine can push without checking the
// mask.
void SocketNotifier::Push(const Entry& e, uint32_t event, int error) {
  if (!(e.mask & event)) return;
  pending_.push_back(Pending{e.socket, e.generation, MakeSocketEvent(event, error)});
}

void SocketNotifier::Examine(Entry& e, short revents) {
  // A pending connect is read first, then datagram and listening sockets, and only then stream
  // data and end of stream.
  if (e.connecting) {
    if (revents & (POLLOUT | POLLERR | POLLHUP)) {
      e.connecting = false;
      e.connectDeadline = 0;
      int err = TakeSocketError(e.socket);
      Push(e, SOCKET_EVENT_CONNECT, err);
      // A connected socket can take bytes at once: whatever was queued
      // before the connect finished goes out now.
      if (err == 0) Push(e, SOCKET_EVENT_WRITE, 0);
    }
    return;
  }
  if (e.type == SOCK_DGRAM) {
    if (revents & POLLERR) TakeSocketError(e.socket);  // clears a pending ICMP error
    if (revents & POLLIN) Push(e, SOCKET_EVENT_READ, 0);
    return;
  }
  if (IsListening(e.socket)) {
    if (revents & POLLERR) TakeSocketError(e.socket);
    if (revents & POLLIN) Push(e, SOCKET_EVENT_ACCEPT, 0);
    return;
  }
  if ((revents & POLLOUT) && e.wantWrite) Push(e, SOCKET_EVENT_WRITE, 0);
  // Write was handled on its own; with no read-side bit there is nothing more to learn.
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  int waiting = 0;
  if (ioctl(e.socket, FIONREAD, &waiting) == 0 && waiting > 0) {
    // Data first; the end of the stream is reported once it has been read.
    Push(e, SOCKET_EVENT_READ, 0);
    return;
  }
  int err = 0;
  if (revents & POLLERR) {
    err = TakeSocketError(e.socket);
  } else {
    // Without POLLERR, a one-byte peek separates a real end of stream (0) from a byte FIONREAD
    // missed (above 0). A would-block or EINTR is a spurious wake-up and reports nothing.
    char probe;
    ssize_t n = recv(e.socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      Push(e, SOCKET_EVENT_READ, 0);
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      err = errno;
    }
  }
  // Once marked, Pump leaves the socket out of every later poll.
  e.closeReported = true;
  Push(e, SOCKET_EVENT_CLOSE, err);
}

int SocketNotifier::Pump(int timeoutMs, Sink sink, void* context) {
  if (entries_.empty()) return 0;
  std::vector<pollfd>& fds = fds_;
  std::vector<size_t>& index = index_;
  fds.clear();
  index.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    // After the close was reported the socket would report its hang-up on
    // every poll; it stays quiet until it is closed or watched again.
    if (e.closeReported) continue;
    short events = 0;
    if (e.connecting) {
      events = POLLOUT;
    } else {
      if (e.mask & (SOCKET_EVENT_READ | SOCKET_EVENT_ACCEPT | SOCKET_EVENT_CLOSE)) events |= POLLIN;
      if (e.wantWrite && (e.mask & SOCKET_EVENT_WRITE)) events |= POLLOUT;
    }
    fds.push_back(pollfd{e.socket, events, 0});
    index.push_back(i);
  }
  // Cleared before polling, so the batch holds only this pump's events.
  pending_.clear();
  if (!fds.empty()) {
    int ready = poll(fds.data(), fds.size(), timeoutMs);
    for (size_t k = 0; ready > 0 && k < fds.size(); ++k) {
      // A descriptor that is not open is skipped without an event.
      if (fds[k].revents & POLLNVAL) continue;
      if (fds[k].revents) Examine(entries_[index[k]], fds[k].revents);
    }
  }
  // A connect that got no answer in time is reported as failed.
  CheckConnectTimeouts();
  // Deliver from a copy: a handler may watch, forget or pump again.
  std::vector<Pending> batch;
  batch.swap(pending_);
  int delivered = 0;
  for (const Pending& p : batch) {
    // Looked up afresh, since an earlier handler may have shrunk or reordered entries_.
    const Entry* e = Find(p.socket);
    if (!e || e->generation != p.generation) continue;
    sink(p.socket, p.word, context);
    ++delivered;
  }
  return delivered;
}

}  // namespace platform
