#pragma once
// Thin POSIX socket calls for the network library. Every socket is made
// non-blocking and close-on-exec; sends never raise SIGPIPE; descriptor 0 is
// a socket like any other (failure is -1). Addresses are IPv4, in network
// byte order; ports in host order. Failures return -1 or false and leave the
// cause in SocketLastError().
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kNoSocket = -1;

int SocketLastError();
bool IsWouldBlock(int error);

int OpenTcpSocket();
int OpenUdpSocket();
bool CloseSocket(int socket);

bool SetReuseAddress(int socket);
bool SetBroadcast(int socket);
// Binds to any local address (INADDR_ANY) and port (0: the system chooses).
bool BindAnyAddress(int socket, uint16_t port);
bool ListenSocket(int socket, int backlog);
// A backlog of waiting connections as long as the system allows: listen
// holds it to the system's setting (net.core.somaxconn), whatever the C
// library's SOMAXCONN says.
int LargestBacklog();
// The next waiting connection, made non-blocking; -1 when none or failed.
int AcceptSocket(int socket);
// Starts a non-blocking connect: true when it finished or is under way
// (*pending set when under way), false on failure.
bool ConnectSocket(int socket, uint32_t address, uint16_t port, bool* pending);

// Ends the sending direction (the peer reads an end of stream).
bool ShutdownSend(int socket);
// Waits at most timeoutMs until one of the n sockets can be read (or
// written, where write[i] is true); the number ready, 0 on time-out, -1 on
// failure. At most 64 sockets are watched.
int WaitSockets(const int* sockets, const bool* write, int n, int timeoutMs);

// Bytes sent, or -1 (would-block included; see SocketLastError).
long SendSocket(int socket, const void* data, size_t length);
long ReceiveSocket(int socket, void* data, size_t length);
long SendDatagram(int socket, const void* data, size_t length, uint32_t address, uint16_t port);
long ReceiveDatagram(int socket, void* data, size_t length, uint32_t* address, uint16_t* port);
// Bytes waiting to be read (the next datagram's size for UDP), or -1.
long PendingBytes(int socket);
// True when the peer of a stream connection has ended it (closed or reset)
// without a byte left to read: nothing was sent on it, or all was read.
bool EndedUnheard(int socket);

uint16_t LocalPort(int socket);
bool PeerAddress(int socket, uint32_t* address, uint16_t* port);

// A dotted IPv4 address ("10.0.0.1"); false for anything else.
bool ParseIPv4(const char* text, uint32_t* address);
// A host name resolved to its first IPv4 address.
bool ResolveIPv4(const char* name, uint32_t* address);
// The address a connection names: a host name (it starts with a letter)
// resolved, anything else read as a dotted address. Null when found, else
// the name of the lookup that failed ("gethostbyname", "inet_addr") for the
// log.
const char* LookUpIPv4(const char* text, uint32_t* address);
// "a.b.c.d" into out (at least 16 bytes).
void FormatIPv4(uint32_t address, char* out, size_t size);
bool LocalHostName(char* out, size_t size);

}  // namespace platform
