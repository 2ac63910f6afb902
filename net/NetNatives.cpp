#include "net/NetNatives.h"

#include <cstring>

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "net/NetServer.h"
#include "net/NetUDPClient.h"
#include "net/NetUDPServer.h"
#include "platform/Socket.h"
#include "script/ScriptArgList.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// Arguments are read by position; one the script did not pass reads as the
// empty value.
const ScriptValue& Arg(int32_t argc, const ScriptValue* args, int i) {
  static const ScriptValue empty;
  return (args && i >= 0 && i < argc) ? args[i] : empty;
}

int32_t IntArg(int32_t argc, const ScriptValue* args, int i) { return Arg(argc, args, i).NumberInt(); }
const char* TextArg(int32_t argc, const ScriptValue* args, int i) { return Arg(argc, args, i).Text(); }
// A component or connection: the handle an object or int value carries.
uint32_t HandleArg(int32_t argc, const ScriptValue* args, int i) { return Arg(argc, args, i).Handle(); }

NetComponent* ComponentArg(int32_t argc, const ScriptValue* args, int i) {
  return ResolveHandle<NetComponent>(HandleArg(argc, args, i), HandleKind::Connection);
}

NetClient* ClientArg(int32_t argc, const ScriptValue* args, int i) {
  return dynamic_cast<NetClient*>(ComponentArg(argc, args, i));
}

void SetObject(ScriptValue* result, NetComponent* c) {
  if (result) result->SetObjectHandle(c ? c->GetHandle() : 0);
}

void SetInt(ScriptValue* result, int32_t v) {
  if (result) result->SetInt(v);
}

void SetText(ScriptValue* result, const char* text) {
  if (result) result->SetString(text ? text : "");
}

NetNatives* Holder(void* holder) { return static_cast<NetNatives*>(holder); }

// Destroying natives close at once but delete at the next update: the
// handler that asks may be running inside this very connection's receive.
void DestroyLater(NetComponent* c) {
  c->Close(0);
  if (c->GetManager()) c->GetManager()->QueueDelete(c);
}

int LocalServerCreate(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* server = new LocalServer(holder->GetManager(), holder, HandleArg(argc, args, 1));
  server->Listen(static_cast<uint16_t>(IntArg(argc, args, 0)));
  SetObject(result, server);
  return 0;
}

int LocalClientCreate(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* client = new LocalClient(holder->GetManager(), holder, HandleArg(argc, args, 1));
  if (!client->Connect("", static_cast<uint16_t>(IntArg(argc, args, 0)))) {
    // The script gets the unconnected client; it goes at the next update
    // rather than living on with nobody to free it.
    DestroyLater(client);
  }
  SetObject(result, client);
  return 0;
}

int NetServerCreate(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* server = new NetServer(holder->GetManager(), holder, HandleArg(argc, args, 1));
  if (!server->Listen(static_cast<uint16_t>(IntArg(argc, args, 0)))) {
    delete server;  // no script has seen it yet
    server = nullptr;
  }
  SetObject(result, server);
  return 0;
}

int NetServerDestroy(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetComponent* c = ComponentArg(argc, args, 0);
  if (c) DestroyLater(c);
  SetInt(result, c ? 1 : 0);
  return 0;
}

int NetClientCreate(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* client = new NetClient(holder->GetManager(), holder, HandleArg(argc, args, 2));
  if (!client->Connect(TextArg(argc, args, 0), static_cast<uint16_t>(IntArg(argc, args, 1)))) {
    DestroyLater(client);  // also when no socket could be made at all
    client = nullptr;
  }
  SetObject(result, client);
  return 0;
}

int NetClientDisconnect(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  if (NetComponent* c = ComponentArg(argc, args, 0)) c->Close(0);
  SetInt(result, 0);
  return 0;
}

int NetClientGetComponent(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetComponent* c = ComponentArg(argc, args, 0);
  uint32_t component = 0;
  if (auto* client = dynamic_cast<NetClient*>(c)) component = client->GetComponent();
  if (auto* udp = dynamic_cast<NetUDPServer*>(c)) component = udp->GetComponent();
  if (result) result->SetObjectHandle(component);
  return 0;
}

int NetClientSetComponent(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue*) {
  NetComponent* c = ComponentArg(argc, args, 0);
  uint32_t component = HandleArg(argc, args, 1);
  if (auto* client = dynamic_cast<NetClient*>(c)) client->SetComponent(component);
  if (auto* udp = dynamic_cast<NetUDPServer*>(c)) udp->SetComponent(component);
  return 0;
}

int NetClientSend(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetComponent* c = ComponentArg(argc, args, 0);
  SetInt(result, 0);
  if (!c) return 0;
  int32_t n = argc - 1;
  if (n > ScriptArgList::kCapacity) {
    Log("(NET) NetClient_Send: a message of %d values cannot be sent (at most %d)\n", n,
        ScriptArgList::kCapacity);
    return 0;
  }
  ScriptArgList message;
  for (int32_t i = 0; i < n; ++i) {
    const ScriptValue& v = args[i + 1];
    ScriptValue* out = message.At(i);
    uint8_t t = v.Type();
    if (t == SVT_STRING || t == SVT_BUFFER || ScriptValue::IsPlainCopyType(t))
      out->Assign(v);
    else
      out->Clear();  // goes out as an uninitialised value
  }
  message.SetCount(n > 0 ? n : 0);
  if (c->Send(message) < 0) return 0;  // not encoded, or the connection refused it
  SetInt(result, static_cast<int32_t>(c->GetHandle()));
  return 0;
}

int NetClientGetDistantIP(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  char ip[32] = "";
  if (NetClient* client = ClientArg(argc, args, 0)) client->GetDistantIP(ip, sizeof ip);
  SetText(result, ip);
  return 0;
}

int NetClientGetDistantPort(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetClient* client = ClientArg(argc, args, 0);
  SetInt(result, client ? client->GetDistantPort() : -1);
  return 0;
}

int NetServerGetPort(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetComponent* c = ComponentArg(argc, args, 0);
  SetInt(result, c ? c->GetPort() : 0);
  return 0;
}

int NetUDPServerConstructor(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* server = new NetUDPServer(holder->GetManager(), holder, HandleArg(argc, args, 1));
  server->Bind(static_cast<uint16_t>(IntArg(argc, args, 0)));
  SetObject(result, server);  // also when binding failed
  return 0;
}

int NetUDPDestructor(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue*) {
  if (NetComponent* c = ComponentArg(argc, args, 0)) DestroyLater(c);
  return 0;
}

int NetUDPClientConstructor(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetNatives* holder = Holder(h);
  auto* client = new NetUDPClient(holder->GetManager());
  client->SetDestination(TextArg(argc, args, 0), static_cast<uint16_t>(IntArg(argc, args, 1)));
  SetInt(result, static_cast<int32_t>(client->GetHandle()));
  return 0;
}

int GetHostNameNative(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  char name[81];
  if (!platform::LocalHostName(name, sizeof name) || name[0] == 0) std::strcpy(name, "local");
  SetText(result, name);
  return 0;
}

int GetCurrentClientNative(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  SetInt(result, static_cast<int32_t>(Holder(h)->GetCurrentClient()));
  return 0;
}

int GetCurrentPortNative(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  SetInt(result, Holder(h)->GetCurrentPort());
  return 0;
}

int GetCurrentIPNative(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  SetText(result, Holder(h)->GetCurrentIP());
  return 0;
}

// "Net_NameSender" (component, message, sender) -> int: 1 when sender (1
// the host, 2 a logged-in player, 3 anyone) is now who may send message to
// the component, 0 for a bad name or sender (MessageSenders.h).
int NetNameSender(void* h, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  const char* message = TextArg(argc, args, 1);
  const bool named = Holder(h)->Senders().Name(HandleArg(argc, args, 0), message, IntArg(argc, args, 2));
  if (!named) Log("(NET) Net_NameSender: \"%s\" is not given a sender (%d)\n", message ? message : "", IntArg(argc, args, 2));
  SetInt(result, named ? 1 : 0);
  return 0;
}

// "NetClient_Admit" (connection): its peer has logged in, and may send what
// only a player sends. 1, or 0 for a handle that names no stream connection.
int NetClientAdmit(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetClient* client = ClientArg(argc, args, 0);
  if (client) client->Admit();
  SetInt(result, client ? 1 : 0);
  return 0;
}

// "NetClient_HasSent" (connection) -> int: 1 once any byte of its peer's
// came in, read or still waiting in its socket (whether or not a whole
// message has been handled yet), 0 for a connection that sent nothing or a
// handle that names none.
int NetClientHasSent(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetClient* client = ClientArg(argc, args, 0);
  const bool sent = client && (client->GetStats().bytesReceived != 0 ||
                               (client->GetSocket() >= 0 && platform::PendingBytes(client->GetSocket()) > 0));
  SetInt(result, sent ? 1 : 0);
  return 0;
}

// "NetClient_SentPart" (connection) -> int: 1 while the bytes read from its
// peer hold the start of a record that is not whole yet (a login that stops
// short), 0 once the record is all there (read, whether or not handled yet),
// for a connection whose bytes still wait unread in its socket, one that sent
// nothing, or a handle that names none.
int NetClientSentPart(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetClient* client = ClientArg(argc, args, 0);
  SetInt(result, client && client->GetBufferedLength() != 0 && !client->FrontRecordComplete() ? 1 : 0);
  return 0;
}

// "NetClient_Faulted" (connection) -> int: 1 when the connection was
// closed for what its peer sent (NetClient::ClosedForStream), 0 while it is
// open, after any other close, or for a handle that names none. A
// "Disconnect" handler asks it of the connection that is closing.
int NetClientFaulted(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  NetClient* client = ClientArg(argc, args, 0);
  SetInt(result, client && !client->IsOpen() && client->ClosedForStream() ? 1 : 0);
  return 0;
}

const NetNatives::Entry kSenderNatives[] = {
    {"Net_NameSender", &NetNameSender},
    {"NetClient_Admit", &NetClientAdmit},
    {"NetClient_HasSent", &NetClientHasSent},
    {"NetClient_SentPart", &NetClientSentPart},
    {"NetClient_Faulted", &NetClientFaulted},
};

const NetNatives::Entry kNatives[] = {
    {"LocalServer_Create", &LocalServerCreate},
    {"LocalClient_Create", &LocalClientCreate},
    {"NetServer_Create", &NetServerCreate},
    {"NetServer_Destroy", &NetServerDestroy},
    {"NetClient_Create", &NetClientCreate},
    {"NetClient_Disconnect", &NetClientDisconnect},
    {"NetClient_GetComponent", &NetClientGetComponent},
    {"NetClient_SetComponent", &NetClientSetComponent},
    {"NetClient_Send", &NetClientSend},
    {"NetClient_GetDistantIP", &NetClientGetDistantIP},
    {"NetClient_GetDistantPort", &NetClientGetDistantPort},
    {"NetServer_GetPort", &NetServerGetPort},
    {"NetUDPServer_Constructor", &NetUDPServerConstructor},
    {"NetUDPServer_Destructor", &NetUDPDestructor},
    {"NetUDPClient_Constructor", &NetUDPClientConstructor},
    {"NetUDPClient_Destructor", &NetUDPDestructor},
    {"GetHostName", &GetHostNameNative},
    {"GetCurrentClient", &GetCurrentClientNative},
    {"GetCurrentPort", &GetCurrentPortNative},
    {"GetCurrentIP", &GetCurrentIPNative},
};

}  // namespace

const NetNatives::Entry* NetNatives::Table(int* count) {
  if (count) *count = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  return kNatives;
}

const NetNatives::Entry* NetNatives::SenderTable(int* count) {
  if (count) *count = static_cast<int>(sizeof kSenderNatives / sizeof kSenderNatives[0]);
  return kSenderNatives;
}

NetNatives::NetNatives(ScriptVM* program, NetManager* manager) : manager_(manager) { Register(program); }

NetNatives::~NetNatives() {
  if (!manager_) return;
  for (uint32_t i = 0; i < manager_->GetCapacity(); ++i)
    if (NetComponent* c = manager_->GetSlot(i)) c->ForgetHolder(this);
}

void NetNatives::Register(ScriptVM* program) {
  if (!program) return;
  for (const Entry& e : kNatives) program->Image().RegisterNative(this, e.name, e.callback);
  for (const Entry& e : kSenderNatives) program->Image().RegisterNative(this, e.name, e.callback);
}

void NetNatives::SetCurrentClient(NetClient* client) { currentClient_ = client ? client->GetHandle() : 0; }

uint32_t NetNatives::GetCurrentClient() const {
  return Handles().Resolve(currentClient_, HandleKind::Connection) ? currentClient_ : 0;
}

void NetNatives::SetCurrentAddress(const char* address, uint16_t port) {
  currentIP_ = address;
  currentPort_ = port;
}
