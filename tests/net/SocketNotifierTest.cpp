// The poll-based notifier that turns socket readiness into event words.
#include "platform/SocketNotifier.h"

#include <errno.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <vector>

#include "TcpPeer.h"
#include "platform/Socket.h"

using namespace platform;

namespace {

// One decoded notification: the socket plus the event and error parts of its event word.
struct Seen {
  int socket;
  uint32_t event;
  int error;
};

struct Collector {
  std::vector<Seen> seen;
  // Matches the notifier's callback shape; the void pointer carries the Collector that stores the
  // decoded event.
  static void Sink(int s, uint32_t word, void* c) {
    static_cast<Collector*>(c)->seen.push_back(Seen{s, SocketEventOf(word), SocketErrorOf(word)});
  }
  int Count(uint32_t event) const {
    int n = 0;
    for (const Seen& s : seen)
      if (s.event == event) ++n;
    return n;
  }
};

// Every event except accept, for connected sockets.
constexpr uint32_t kAll = SOCKET_EVENT_READ | SOCKET_EVENT_WRITE | SOCKET_EVENT_CONNECT | SOCKET_EVENT_CLOSE;

// A connected pair: ours (non-blocking, watched) and a plain peer.
struct Pair {
  int listener = -1, ours = -1, peer = -1;
  // The connect may still be pending here; accept on the blocking listener completes the pair.
  Pair() {
    uint16_t port;
    listener = nettest::RawListen(&port);
    ours = OpenTcpSocket();
    bool pending;
    uint32_t ip;
    ParseIPv4("127.0.0.1", &ip);
    ConnectSocket(ours, ip, port, &pending);
    peer = accept(listener, nullptr, nullptr);
  }
  ~Pair() {
    // Checks for -1 because a test may close a socket itself and mark it that way.
    if (ours >= 0) close(ours);
    if (peer >= 0) close(peer);
    close(listener);
  }
};

TEST(SocketNotifier, ConnectThenWriteOnlyWhileWanted) {
  Pair p;
  SocketNotifier n;
  Collector c;
  ASSERT_TRUE(n.Watch(p.ours, kAll));
  // After SetConnecting, the first pump reports CONNECT with error 0 and then WRITE.
  n.SetConnecting(p.ours);
  n.Pump(1000, &Collector::Sink, &c);
  ASSERT_EQ(c.seen.size(), 2u);
  EXPECT_EQ(c.seen[0].event, SOCKET_EVENT_CONNECT);
  EXPECT_EQ(c.seen[0].error, 0);
  EXPECT_EQ(c.seen[1].event, SOCKET_EVENT_WRITE);
  c.seen.clear();
  // After the connect, WRITE is reported only once SetWantWrite asks for it; Pump returns the
  // number of events, here 0.
  EXPECT_EQ(n.Pump(20, &Collector::Sink, &c), 0) << "no write event while nothing is queued";
  n.SetWantWrite(p.ours, true);
  n.Pump(100, &Collector::Sink, &c);
  EXPECT_EQ(c.Count(SOCKET_EVENT_WRITE), 1);
}

TEST(SocketNotifier, DataThenOrderlyEndReportedOnce) {
  Pair p;
  SocketNotifier n;
  Collector c;
  n.Watch(p.ours, kAll);
  ASSERT_TRUE(nettest::SendAll(p.peer, "abc", 3));
  // The data and the end of the stream arrive together, yet READ comes first and CLOSE only after
  // the three bytes are read.
  shutdown(p.peer, SHUT_WR);
  n.Pump(1000, &Collector::Sink, &c);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].event, SOCKET_EVENT_READ) << "data first";
  char buf[8];
  EXPECT_EQ(ReceiveSocket(p.ours, buf, sizeof buf), 3);
  c.seen.clear();
  n.Pump(1000, &Collector::Sink, &c);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].event, SOCKET_EVENT_CLOSE);
  EXPECT_EQ(c.seen[0].error, 0);
  c.seen.clear();
  // A later pump finds the closed socket silent.
  EXPECT_EQ(n.Pump(20, &Collector::Sink, &c), 0) << "the end is reported once";
}

TEST(SocketNotifier, ResetCarriesItsError) {
  Pair p;
  SocketNotifier n;
  Collector c;
  n.Watch(p.ours, kAll);
  // Linger on with a zero timeout makes close send a reset, so CLOSE carries ECONNRESET.
  linger lg{1, 0};
  setsockopt(p.peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  close(p.peer);
  // Marks the peer as closed so ~Pair does not close it again.
  p.peer = -1;
  n.Pump(1000, &Collector::Sink, &c);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].event, SOCKET_EVENT_CLOSE);
  EXPECT_EQ(c.seen[0].error, ECONNRESET);
}

TEST(SocketNotifier, AcceptOnAListeningSocket) {
  SocketNotifier n;
  Collector c;
  int l = OpenTcpSocket();
  ASSERT_TRUE(BindAnyAddress(l, 0));
  ASSERT_TRUE(ListenSocket(l, 5));
  // On a listening socket, an incoming connection is reported as ACCEPT rather than READ.
  n.Watch(l, SOCKET_EVENT_ACCEPT | SOCKET_EVENT_READ);
  int peer = nettest::RawConnect(LocalPort(l));
  n.Pump(1000, &Collector::Sink, &c);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].event, SOCKET_EVENT_ACCEPT);
  int a = AcceptSocket(l);
  EXPECT_GE(a, 0);
  close(a);
  close(peer);
  close(l);
}

TEST(SocketNotifier, ForgottenSocketGetsNoStaleEvents) {
  Pair p1, p2;
  SocketNotifier n;
  Collector c;
  n.Watch(p1.ours, kAll);
  n.Watch(p2.ours, kAll);
  nettest::SendAll(p1.peer, "x", 1);
  nettest::SendAll(p2.peer, "y", 1);
  // Whichever comes first, the other one is forgotten by its handler.
  usleep(20000);
  struct Ctx {
    Collector* c;
    SocketNotifier* n;
    int a, b;
  } ctx{&c, &n, p1.ours, p2.ours};
  n.Pump(
      1000,
      [](int s, uint32_t w, void* x) {
        auto* k = static_cast<Ctx*>(x);
        k->c->seen.push_back(Seen{s, SocketEventOf(w), SocketErrorOf(w)});
        // The handler forgets the other socket, so only one event arrives and only one socket
        // stays watched.
        k->n->Forget(s == k->a ? k->b : k->a);
      },
      &ctx);
  EXPECT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(n.WatchedCount(), 1);
  // A negative descriptor cannot be watched.
  EXPECT_FALSE(n.Watch(-1, kAll));
}

}  // namespace
