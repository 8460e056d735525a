#pragma once

#include <cstdint>
#include <string>

namespace TS50 {

// The hardware address of the first network adapter that is not a loopback one, in the order of
// the adapters' names (so the same machine always gives the same adapter), padded with zeros to 8
// bytes. Adapters are read from `root` (the system's "/sys/class/net"); an adapter without an
// address, or with one of all zeros, is passed over. False when there is none.
bool ReadFirstAdapterAddress(uint8_t (&address)[8], const std::string& root = "/sys/class/net");

} // namespace TS50
