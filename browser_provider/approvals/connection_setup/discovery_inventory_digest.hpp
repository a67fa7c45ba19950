#pragma once
// The name of the set of browser connections visible at one moment: a setup form carries it, so an
// answer can be tied to the connections the user was shown.
#include <string>
#include <vector>

#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider {

// SHA-256 hex over one line per record ("discoveryId NUL browserInstanceId NUL connectionId NUL pid LF"),
// the records ordered by their lower-cased discovery id, ties kept in the given order. The empty list
// hashes the empty text.
std::string discoveryInventoryDigest(
    const std::vector<native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord>& records);

}  // namespace browser_provider
