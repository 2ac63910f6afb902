#include "app/AddressNetwork.h"

#include "platform/Socket.h"

namespace addressnetwork {

std::string Of(const std::string& address) {
  uint32_t parsed = 0;
  if (!platform::ParseIPv4(address.c_str(), &parsed)) return address;
  return address.substr(0, address.rfind('.'));
}

}  // namespace addressnetwork
