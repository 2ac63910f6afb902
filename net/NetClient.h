#pragma once
// One stream connection: a TCP connection made by the program (Connect) or
// accepted by a NetServer, and the base of the loopback client. Outgoing
// bytes wait in a send queue and leave in pieces of at most 1024 bytes;
// incoming bytes go through the stream parser, which cuts them into
// messages, compressed blocks and raw blocks. The script component bound to
// the connection receives its messages and its "Connect", "Disconnect" and
// "Progress" events.
//
// Stream records start with a u16: 0xFFFF a compressed block (u32 total with
// the 10-byte header, u32 content length, zlib stream), 0xFFFE a raw block
// (u32 total with the 6-byte header, payload), anything else the length of a
// message of at most 0x4000 bytes.
#include <cstddef>
#include <cstdint>

#include "core/TokenBucket.h"
#include "net/NetComponent.h"
#include "net/PeerLogTally.h"
#include "script/ScriptArgList.h"

class NetNatives;
class NetServer;

class NetClient : public NetComponent {
public:
  // Buffered stream data never reaches this many bytes; a peer that sends
  // more is disconnected.
  static constexpr uint32_t kReceiveLimit = 0xC80000;
  static constexpr uint32_t kMaxMessage = 0x4000;
  // The most a compressed block of a connection that has not logged in
  // (Unproven) may hold, opened or not: its header is weighed against it
  // before any byte is opened, so a small block that would open into
  // megabytes costs nothing but its own bytes.
  static constexpr uint32_t kUnprovenBlockContent = 64 * 1024;
  static constexpr uint32_t kSendPiece = 1024;
  // Queued bytes a peer that reads nothing may leave behind before the
  // connection is closed.
  static constexpr uint32_t kSendQueueLimit = 2 * kReceiveLimit;
  // How long a connect may wait for its answer.
  static constexpr uint32_t kConnectTimeoutMs = 15000;
  // The receive buffer a connection starts with and keeps while idle; one
  // grown past it goes back to what its content needs once that is a
  // quarter of it or less, and so to this size once all it held is read.
  static constexpr uint32_t kIdleBuffer = 2048;

  NetClient(NetManager* manager, NetNatives* holder, uint32_t component);
  ~NetClient() override;

  void Close(int error) override;
  // Queues the bytes and flushes; returns the bytes still queued, or -1
  // when the connection is not open (nothing is queued then).
  int SendBytes(const void* data, uint32_t length) override;
  void OnSocketEvent(int socket, uint32_t eventWord) override;

  virtual void OnConnected(int error);
  // Sends what the queue holds (mode unused by TCP).
  virtual void Flush(int mode);
  virtual bool Attach(NetServer* server, int socket);
  virtual bool IsOpen() const;
  virtual void ReportProgress(float ratio);
  virtual bool Connect(const char* address, uint16_t port);
  virtual void SendRawBlock(const void* data, uint32_t size);
  virtual void DispatchMessage(ScriptArgList& message);
  virtual void ParseStream(const uint8_t* bytes, uint32_t length);
  // Handles the complete records the buffer holds; an accepted connection
  // stops when its frame's budget is spent (the manager's limits) and the
  // rest waits for the next frames.
  void ParseBuffered();
  // Whether the record at the front of the buffer is all there.
  bool FrontRecordComplete() const;
  virtual void OnConnectEvent();
  virtual void OnDisconnectEvent(int error);

  void SetComponent(uint32_t component) { component_ = component; }
  uint32_t GetComponent() const { return component_; }
  void ForgetHolder(NetNatives* holder) override {
    if (holder_ == holder) holder_ = nullptr;
  }
  NetServer* GetServer() const { return server_; }
  // The owning server forgets the client (it is being destroyed).
  void DetachServer() { server_ = nullptr; }
  bool IsConnected() const { return connected_ != 0; }
  // Made by this machine's Connect (its peer is the server it joined), not
  // taken by a server.
  bool IsOutgoing() const { return outgoing_; }
  // The scripts admit a connection once its peer has logged in: from then
  // on it may send what only a player sends (MessageSenders.h).
  void Admit() { admitted_ = true; }
  bool IsAdmitted() const { return admitted_; }
  // Taken by a server whose scripts admit logins (its component names who
  // may send its messages), and not admitted yet.
  bool Unproven() const;

  // The last raw block received (null when none) and its size.
  const uint8_t* GetRawBlock() const { return rawBlock_; }
  uint32_t GetRawBlockSize() const { return rawBlock_ ? rawSize_ : 0; }
  void ReleaseRawBlock();

  // The peer's address as "a.b.c.d" (empty when unknown) and port.
  void GetDistantIP(char* out, size_t size) const;
  uint16_t GetDistantPort() const;

  uint32_t GetQueuedLength() const { return sendLength_; }
  void SetSendQueueLimit(uint32_t limit) { sendQueueLimit_ = limit; }
  void SetConnectTimeout(uint32_t ms) { connectTimeoutMs_ = ms; }
  uint32_t GetBufferedLength() const { return recvEnd_ - recvStart_; }
  // What the connection holds now of what it received: its bytes not read
  // yet and its raw block. The manager keeps the sum of all connections
  // (what a burst once made the buffer grow to is not held: the buffer
  // goes back to its idle size once read).
  uint32_t GetBufferedBytes() const { return GetBufferedLength() + GetRawBlockSize(); }
  uint32_t GetReceiveCapacity() const { return recvCapacity_; }
  // The order in which the connection was made among the manager's
  // connections.
  uint32_t GetConnectionNumber() const { return connectionNumber_; }
  // When the record at the front of the buffer began to arrive (meaningful
  // while GetBufferedLength() is not 0), and the length it announces (0 while
  // its header is incomplete).
  uint32_t GetRecordStartTime() const { return recordStartMs_; }
  uint32_t GetPendingRecordLength() const;
  // Taken by a server (not made by Connect), when, and whether any record
  // of it was ever complete.
  bool IsAccepted() const { return accepted_; }
  uint32_t GetAcceptTime() const { return acceptMs_; }
  bool HasCompletedRecord() const { return completedRecord_; }
  // Closed for what its peer sent (a record that cannot be read, a block
  // refused by its header, refused messages past the allowance, a record
  // or a first message that never came whole in its time).
  bool ClosedForStream() const { return closedForStream_; }
  // The count of the lines this connection's peer made the program log
  // (accepted connections): written once its window is over, or at once
  // when force.
  void FlushLogTally(bool force) { tally_.Flush(force); }
  const PeerLogTally& LogTally() const { return tally_; }

protected:
  // Posts a two-value event ("Connect" or "Disconnect") to the component.
  void PostEvent(const char* name);
  void Receive();
  // Drops whatever waits in both directions (the connection is gone).
  void DropBuffers();
  // Drops the received bytes not yet parsed; the buffer goes back to its
  // idle size.
  void DropReceived();
  // Gives a grown receive buffer back once its content fits a quarter.
  void ShrinkReceiveBuffer();
  // Tells the manager what the connection holds now.
  void AccountBuffered();
  // Gives up the socket: an orderly close hands it, with the bytes still
  // queued, to the manager's drain; any other close ends it at once.
  void ReleaseSocket(bool orderly);
  bool AppendReceived(const uint8_t* bytes, uint32_t length);
  // Handles one record at the front of the buffer; false when the parse
  // must stop (incomplete record, or the connection was closed).
  bool ParseRecord();
  bool OpenCompressedBlock(uint32_t total);
  bool KeepRawBlock(uint32_t total);
  // Closes the connection after a stream error, with its log line.
  void StreamError(const char* reason);
  // Whether the record at the front fits what is left of this frame's
  // budget, and what a record costs of it.
  bool RecordFitsBudget();
  void SpendBudget(uint32_t bytes);
  // A message no handler took: past the allowance the connection is closed.
  void CountRefusal();

  uint32_t component_;
  NetNatives* holder_;
  ScriptArgList events_;
  uint8_t* sendQueue_ = nullptr;
  uint32_t sendLength_ = 0;
  uint32_t sendCapacity_ = 0;
  // Received bytes not yet parsed lie in [recvStart_, recvEnd_).
  uint8_t* recvBuffer_ = nullptr;
  uint32_t recvStart_ = 0;
  uint32_t recvEnd_ = 0;
  uint32_t recvCapacity_ = 0;
  // Bytes before this offset came out of a compressed block; a compressed
  // block among them is refused, so one block cannot open into another
  // without end.
  uint32_t inflatedEnd_ = 0;
  NetServer* server_ = nullptr;
  uint32_t connected_ = 0;
  uint8_t* rawBlock_ = nullptr;
  uint32_t rawSize_ = 0;
  bool parsing_ = false;
  uint32_t sendQueueLimit_ = kSendQueueLimit;
  uint32_t connectTimeoutMs_ = kConnectTimeoutMs;
  uint32_t lastReceiveMs_ = 0;
  uint32_t recordStartMs_ = 0;
  uint32_t acceptMs_ = 0;
  bool completedRecord_ = false;
  uint32_t connectionNumber_ = 0;
  // The bytes last reported to the manager.
  uint32_t accounted_ = 0;
  // Counted among the manager's accepted connections.
  bool accepted_ = false;
  // The frame whose budget was last spent, and what was spent of it.
  uint32_t budgetFrame_ = 0;
  uint32_t spentRecords_ = 0;
  uint64_t spentBytes_ = 0;
  // Refused messages still allowed (NetLimits::refusedAllowance, from its
  // accepting).
  TokenBucket refusals_{0, 0};
  // The peer ended its stream while records still waited for their frames.
  bool peerEnded_ = false;
  bool closedForStream_ = false;
  bool outgoing_ = false;
  bool admitted_ = false;
  // True while the line that says the connection is closed for what its
  // peer sent is written: its address's count writes it as a verdict
  // (PeerLogTally::AdmitVerdict), not from its budget.
  bool verdict_ = false;
  PeerLogTally tally_;
  // The gate of what an accepted connection makes the program log: its own
  // count, then its address's among the manager's (NetManager::
  // ConnectionTallies), so that many short connections of one address
  // cost what one noisy connection does.
  class AddressGate : public LogGate {
  public:
    explicit AddressGate(NetClient* client) : client_(client) {}
    bool Admit(const char* format, const char* text) override;

  private:
    NetClient* client_;
  };
  AddressGate gate_{this};
  // Set once a server took the connection; its peer's address, kept for the
  // lines written after its socket is gone.
  bool fromServer_ = false;
  uint32_t peerAddress_ = 0;
  char peerText_[32] = "";
  LogGate* Gate() { return fromServer_ ? &gate_ : GetLogGate(); }
};
