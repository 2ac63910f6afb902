#pragma once
// The network an address of the network game belongs to: the first three
// parts of an IPv4 address ("192.168.1.20" is of "192.168.1"). Machines of
// one network are often one group's (one site, one provider's block), so
// the host counts what they hold and how often their logins are checked
// together, beside what each address holds: many addresses of one network
// weigh as much as many connections of one address would. Text that is no
// IPv4 address is a network of its own.
#include <string>

namespace addressnetwork {

std::string Of(const std::string& address);

}  // namespace addressnetwork
