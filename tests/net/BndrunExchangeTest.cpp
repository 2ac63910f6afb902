// Two bndrun processes, one running a server script and one a client
// script, talk over TCP and UDP on 127.0.0.1. The ports are chosen free by
// the test and handed to both scripts in "ports.txt" in their working
// folder. The server is started first and the client only once the server
// says it listens; each script ends itself when the exchange is over (or on
// its own 60 s watchdog), and the test kills whatever is still running at
// its deadline, so nothing can hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/TestPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

// One bndrun process with its stdout and stderr in one pipe.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  std::string output;
  int status = -1;  // exit status once reaped, -1 before or when killed

  bool Start(const std::string& program, const std::string& script, const std::string& folder) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    fd = fds[0];
    return true;
  }

  // Reads what is there; false at the end of the output.
  bool ReadSome() {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    close(fd);
    fd = -1;
    return false;
  }

  // Waits for the process to end until the deadline, then kills it.
  void Reap(Clock::time_point deadline) {
    if (pid <= 0) return;
    for (;;) {
      int raw = 0;
      pid_t r = waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        break;
      }
      if (r < 0 && errno != EINTR) break;
      if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        break;
      }
      usleep(10000);
    }
    pid = -1;
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }

  // The print statements' values, one per line.
  std::vector<std::string> Printed() const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
      size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      std::string line = output.substr(start, end - start);
      if (line.rfind("Sortie: ", 0) == 0) lines.push_back(line.substr(8));
      start = end + 1;
    }
    return lines;
  }

  bool Printed(const std::string& text) const {
    return output.find("Sortie: " + text + "\n") != std::string::npos;
  }
};

// Reads the outputs of the children until each has ended, or until done()
// holds, or until the deadline. True unless the deadline passed.
template <typename Done>
bool ReadUntil(std::vector<Child*> children, Clock::time_point deadline, Done done) {
  for (;;) {
    if (done()) return true;
    std::vector<pollfd> fds;
    std::vector<Child*> owners;
    for (Child* c : children) {
      if (c->fd < 0) continue;
      fds.push_back({c->fd, POLLIN, 0});
      owners.push_back(c);
    }
    if (fds.empty()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    int n = poll(fds.data(), fds.size(), static_cast<int>(left < 1000 ? left : 1000));
    if (n < 0 && errno != EINTR) return false;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) owners[i]->ReadSome();
  }
}

// A port no socket of this protocol holds now on any local address; the
// probe sockets stay open until all ports are chosen so that they differ.
uint16_t ProbePort(int type, std::vector<int>& held) {
  int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  held.push_back(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return 0;
  return ntohs(a.sin_port);
}

class BndrunExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripts_ = zdtest::SourceDir() + "/tests/net/scripts/";
    bndrun_ = zdtest::ProgramPath("bndrun");
    ASSERT_EQ(access(bndrun_.c_str(), X_OK), 0) << bndrun_ << " is not built";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/bndrun-net-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name.data();
  }

  void TearDown() override {
    if (folder_.empty()) return;
    std::remove((folder_ + "/ports.txt").c_str());
    rmdir(folder_.c_str());
  }

  // Chooses the server's TCP and UDP ports and the client's UDP port and
  // writes them, one a line, into ports.txt.
  bool WritePorts() {
    std::vector<int> held;
    uint16_t tcp = ProbePort(SOCK_STREAM, held);
    uint16_t udp = ProbePort(SOCK_DGRAM, held);
    uint16_t reply = ProbePort(SOCK_DGRAM, held);
    for (int s : held) close(s);
    if (tcp == 0 || udp == 0 || reply == 0) return false;
    FILE* f = std::fopen((folder_ + "/ports.txt").c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "%u\n%u\n%u\n", tcp, udp, reply);
    return std::fclose(f) == 0;
  }

  std::string scripts_;
  std::string bndrun_;
  std::string folder_;
};

// Another process may take a chosen port between the choice and the bind:
// the TCP server then says so, a UDP server logs it.
bool LostAPort(const Child& c) {
  return c.Printed("cannot listen") || c.output.find("Could not bind udp server") != std::string::npos;
}

TEST_F(BndrunExchangeTest, ServerAndClientExchangeMessagesOverTcpAndUdp) {
  Child server, client;
  for (int attempt = 0; attempt < 3; ++attempt) {
    server = Child();
    client = Child();
    ASSERT_TRUE(WritePorts());
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(server.Start(bndrun_, scripts_ + "exchange_server.bnd", folder_));
    // The client starts once the server listens (or the server has ended).
    bool inTime = ReadUntil({&server}, deadline, [&] { return server.Printed("listening"); });
    if (inTime && server.Printed("listening") && !LostAPort(server)) {
      ASSERT_TRUE(client.Start(bndrun_, scripts_ + "exchange_client.bnd", folder_));
      inTime = ReadUntil({&server, &client}, deadline, [&] { return LostAPort(client); });
    }
    // After a lost port the processes are ended at once and all is tried again.
    const bool retry = LostAPort(server) || LostAPort(client);
    client.Reap(retry ? Clock::now() : deadline);
    server.Reap(retry ? Clock::now() : deadline);
    EXPECT_TRUE(inTime) << "the exchange was still running at the deadline";
    if (!retry) break;
  }

  EXPECT_EQ(server.status, 0) << server.output;
  EXPECT_EQ(client.status, 0) << client.output;
  const std::vector<std::string> serverLines = {
      "listening",
      "tcp connect from 127.0.0.1",
      "tcp hello one", "1", "0.500000",
      "tcp hello two", "2", "1.500000",
      "tcp hello three", "3", "2.500000",
      "udp ping 1 from 127.0.0.1", "1",
      "udp ping 2 from 127.0.0.1", "2",
      // Sent just before the client closed its connection.
      "tcp bye",
      "tcp disconnect",
  };
  const std::vector<std::string> clientLines = {
      "tcp connected",
      "1",  // the connection's distant port is the server's
      "welcome one", "10",
      "welcome two", "20",
      "welcome three", "30",
      "udp pong for ping 1 from 127.0.0.1", "101",
      "udp pong for ping 2 from 127.0.0.1", "102",
      "tcp disconnect",
  };
  EXPECT_EQ(server.Printed(), serverLines) << server.output;
  EXPECT_EQ(client.Printed(), clientLines) << client.output;
}

}  // namespace
