/*
 * Thin wrappers over IPv4 socket calls. Sockets opened or accepted here are non-blocking and
 * close-on-exec; addresses travel as 32-bit values in network byte order, ports in host order. A
 * failing call returns -1, false or 0 and most save errno in a per-thread slot that
 * SocketLastError reads, so the cause survives later calls that change errno. Sends pass
 * MSG_NOSIGNAL, so a closed peer gives an error instead of SIGPIPE.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Per thread, so one thread's failure never overwrites the error another thread is about to read.
thread_local int g_lastError = 0;

int Failed() {
  g_lastError = errno;
  return -1;
}

int OpenSocket(int type) {
  int s = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return Failed();
  return s;
}

// address is stored exactly as given and must already be in network order; only the port is
// converted.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  return a;
}

}  // namespace

int SocketLastError() { return g_lastError; }

// EINPROGRESS counts too, so a connect still in progress is handled like any other call that must
// wait.
bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

int OpenTcpSocket() { return OpenSocket(SOCK_STREAM); }
int OpenUdpSocket() { return OpenSocket(SOCK_DGRAM); }

bool CloseSocket(int s) {
  if (s < 0) return false;
  if (close(s) != 0) return Failed(), false;
  return true;
}

bool SetReuseAddress(int s) {
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return Failed(), false;
  return true;
}

bool SetBroadcast(int s) {
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return Failed(), false;
  return true;
}

bool BindAnyAddress(int s, uint16_t port) {
  sockaddr_in a = MakeAddress(htonl(INADDR_ANY), port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Failed(), false;
  return true;
}

bool ListenSocket(int s, int backlog) {
  if (listen(s, backlog) != 0) return Failed(), false;
  return true;
}

int LargestBacklog() { return 65535; }

int AcceptSocket(int s) {
  int c = accept4(s, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (c < 0) return Failed();
  return c;
}

bool ConnectSocket(int s, uint32_t address, uint16_t port, bool* pending) {
  *pending = false;
  sockaddr_in a = MakeAddress(address, port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  // A non-blocking connect normally reports EINPROGRESS; that counts as success with *pending set,
  // and the connection completes later, when the socket turns writable. The error is still
  // recorded, so SocketLastError tells the two cases apart.
  if (errno == EINPROGRESS || errno == EAGAIN) {
    g_lastError = errno;
    *pending = true;
    return true;
  }
  return Failed(), false;
}

bool ShutdownSend(int s) {
  if (shutdown(s, SHUT_WR) != 0) return Failed(), false;
  return true;
}

// Watches each socket for reading, and for writing too where write[i] is set; entries past the
// 64th are not watched. Returns poll's count of ready sockets, 0 on timeout, -1 on error.
int WaitSockets(const int* sockets, const bool* write, int n, int timeoutMs) {
  if (n <= 0) return 0;
  pollfd fds[64];
  if (n > 64) n = 64;
  for (int i = 0; i < n; ++i)
    fds[i] = pollfd{sockets[i], static_cast<short>(POLLIN | (write[i] ? POLLOUT : 0)), 0};
  int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
  if (r < 0) return Failed();
  return r;
}

long SendSocket(int s, const void* data, size_t length) {
  ssize_t n = send(s, data, length, MSG_NOSIGNAL);
  if (n < 0) return Failed();
  return static_cast<long>(n);
}

long ReceiveSocket(int s, void* data, size_t length) {
  ssize_t n = recv(s, data, length, 0);
  if (n < 0) return Failed();
  return static_cast<long>(n);
}

long SendDatagram(int s, const void* data, size_t length, uint32_t address, uint16_t port) {
  sockaddr_in a = MakeAddress(address, port);
  ssize_t n = sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) return Failed();
  return static_cast<long>(n);
}

long ReceiveDatagram(int s, void* data, size_t length, uint32_t* address, uint16_t* port) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  std::memset(&a, 0, sizeof a);
  ssize_t n = recvfrom(s, data, length, 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (n < 0) return Failed();
  if (address) *address = a.sin_addr.s_addr;
  if (port) *port = ntohs(a.sin_port);
  return static_cast<long>(n);
}

long PendingBytes(int s) {
  int n = 0;
  if (ioctl(s, FIONREAD, &n) != 0) return Failed();
  return n;
}

// Peeks at one byte without blocking: data means the peer is still there, 0 means it closed its
// side, would-block or an interruption means it is open but silent, and any other error counts as
// ended.
bool EndedUnheard(int s) {
  char first;
  const ssize_t n = recv(s, &first, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return false;
  if (n == 0) return true;
  return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

uint16_t LocalPort(int s) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Failed(), 0;
  return ntohs(a.sin_port);
}

bool PeerAddress(int s, uint32_t* address, uint16_t* port) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  if (getpeername(s, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET)
    return Failed(), false;
  if (address) *address = a.sin_addr.s_addr;
  if (port) *port = ntohs(a.sin_port);
  return true;
}

bool ParseIPv4(const char* text, uint32_t* address) {
  in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) {
    g_lastError = EINVAL;
    return false;
  }
  *address = a.s_addr;
  return true;
}

// getaddrinfo's codes are not errno values, so a failure other than EAI_SYSTEM is recorded as
// EHOSTUNREACH, and a list without an IPv4 entry as EAFNOSUPPORT.
bool ResolveIPv4(const char* name, uint32_t* address) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(name, nullptr, &hints, &list);
  if (rc != 0 || !list) {
    g_lastError = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
    if (list) freeaddrinfo(list);
    return false;
  }
  bool found = false;
  for (addrinfo* p = list; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addr) {
      *address = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      found = true;
      break;
    }
  }
  freeaddrinfo(list);
  if (!found) g_lastError = EAFNOSUPPORT;
  return found;
}

const char* LookUpIPv4(const char* text, uint32_t* address) {
  if (std::isalpha(static_cast<unsigned char>(text[0]))) return ResolveIPv4(text, address) ? nullptr : "gethostbyname";
  return ParseIPv4(text, address) ? nullptr : "inet_addr";
}

void FormatIPv4(uint32_t address, char* out, size_t size) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
  std::snprintf(out, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

bool LocalHostName(char* out, size_t size) {
  if (!out || size == 0) return false;
  if (gethostname(out, size) != 0) {
    out[0] = 0;
    return Failed(), false;
  }
  // gethostname may leave a truncated name without a terminator, so the last byte is forced to
  // zero.
  out[size - 1] = 0;
  return true;
}

}  // namespace platform
