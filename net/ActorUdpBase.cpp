/*
 * Builds the UDP server with no holder or component and keeps the ports.
 */
#include "net/ActorUdpBase.h"

ActorUdpBase::ActorUdpBase(NetManager* manager, ActorPorts ports)
    : NetUDPServer(manager, nullptr, 0), ports_(ports) {}
