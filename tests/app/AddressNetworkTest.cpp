// The network of an address: the first three parts of an IPv4 address;
// anything else is a network of its own.
#include "app/AddressNetwork.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressNetworkTest, AnIPv4AddressIsOfItsFirstThreePartsAnythingElseOfItself) {
  const struct {
    const char* address;
    const char* network;
  } cases[] = {
      {"192.168.1.20", "192.168.1"}, {"127.0.4.1", "127.0.4"},   {"127.0.4.200", "127.0.4"},
      {"10.0.0.1", "10.0.0"},        {"", ""},                   {"new", "new"},
      {"1.2.3", "1.2.3"},            {"1.2.3.4.5", "1.2.3.4.5"}, {"a.b.c.d", "a.b.c.d"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressnetwork::Of(c.address), c.network) << c.address;
}

}  // namespace
