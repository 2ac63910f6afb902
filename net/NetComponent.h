#pragma once
// The base of every connection object: TCP client and server, loopback
// client and server, UDP client and server and the actor endpoints. A
// component registers with its manager when it is built and leaves it when it
// is destroyed; scripts name it by its registry handle (kind Connection).
#include <cstddef>
#include <cstdint>

class ComponentList;
class MemoryBlock;
class NetManager;
class NetNatives;
class ScriptArgList;

enum NetComponentType : uint32_t {
  NET_TYPE_NONE = 0,
  NET_TYPE_TCP_CLIENT = 1,
  NET_TYPE_TCP_SERVER = 2,
  NET_TYPE_UDP_CLIENT = 3,
  NET_TYPE_UDP_SERVER = 4,
  NET_TYPE_LOCAL_CLIENT = 5,
  NET_TYPE_LOCAL_SERVER = 6,
};

// Error code with which the stream parser closes a connection it cannot read.
constexpr int NET_ERROR_STREAM = 3;

// Traffic counters; each pair grows together. The destructors print them.
struct NetStats {
  uint32_t bytesSent;
  uint32_t bytesReceived;
  uint32_t bytesSent2;
  uint32_t bytesReceived2;
  uint32_t messagesSent;
  uint32_t messagesReceived;
  uint32_t messagesSent2;
  uint32_t messagesReceived2;
  uint32_t connections;
  uint32_t closes;
  uint32_t errors;  // failed sends, failed binds
};

class NetComponent {
public:
  static constexpr int kMaxBackReferences = 8;
  static constexpr uint32_t kMessageCapacity = 2048;

  explicit NetComponent(NetManager* manager);
  virtual ~NetComponent();
  NetComponent(const NetComponent&) = delete;
  NetComponent& operator=(const NetComponent&) = delete;

  // Closes the connection; error is the cause (0 for an ordinary close).
  virtual void Close(int error);
  // Hands bytes to the connection; returns what the kind of connection
  // reports (bytes taken, or bytes still queued). The base takes nothing.
  virtual int SendBytes(const void* data, uint32_t length);
  // A socket event: low 16 bits the event, high 16 bits the error code.
  virtual void OnSocketEvent(int socket, uint32_t eventWord) = 0;
  // The natives holder is going away: components that keep it drop it.
  virtual void ForgetHolder(NetNatives* holder) {}

  // Encodes a message into the component's 2048-byte message buffer and
  // sends it. Returns -1, sending nothing, when the message cannot be
  // encoded or does not fit; otherwise what SendBytes returns.
  int Send(const ScriptArgList& message);

  // Queues a close for the next NetManager::Update.
  void RequestClose();
  void Disable() { enabled_ = 0; }
  void Enable() { enabled_ = 1; }
  bool IsEnabled() const { return enabled_ != 0; }
  bool IsClosing() const { return closing_ != 0; }

  uint32_t GetType() const { return type_; }
  uint16_t GetPort() const { return port_; }
  int GetSocket() const { return socket_; }
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  // The handle scripts know this component by (HandleKind::Connection).
  uint32_t GetHandle() const { return handle_; }
  NetManager* GetManager() const { return manager_; }
  const NetStats& GetStats() const { return stats_; }

  // Lists joined with ComponentList::AddLinked, left on destruction.
  bool AddBackReference(ComponentList* list);
  int RemoveBackReference(ComponentList* list);
  int GetBackReferenceCount() const { return backRefCount_; }

protected:
  // The manager's "Net" block, from which the component's buffers come.
  MemoryBlock* Pool() const;
  // Logs a failed socket call with the last socket error number.
  static void LogSocketError(const char* text);
  // Hands a message decoded from the network to the script component as a
  // peer's message (see ComponentMessages.h): the receiver refuses one that
  // names an event only the engine posts (a key, a timer, "Connect"...). A
  // message whose first value is not a text names no handler and is refused
  // here with a log line. True when a handler took it; false when it was
  // refused, no handler took it or there is no component.
  bool DeliverPeerMessage(uint32_t component, ScriptArgList& message);
  NetManager* manager_;
  uint32_t type_ = NET_TYPE_NONE;
  uint16_t port_ = 0;
  uint8_t* messageBuffer_ = nullptr;
  uint32_t messageCapacity_ = kMessageCapacity;
  int socket_ = -1;
  uint32_t closing_ = 0;
  int32_t id_ = 0;
  ComponentList* backRefs_[kMaxBackReferences] = {};
  int backRefCount_ = 0;
  uint32_t enabled_ = 1;
  // True while a handler runs on a message of the peer's (DeliverPeerMessage).
  bool handling_ = false;
  NetStats stats_ = {};
  uint32_t handle_ = 0;
};
