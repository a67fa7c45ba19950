#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"

#include <algorithm>
#include <functional>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

std::string discoveryInventoryDigest(
    const std::vector<native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord>& records) {
  struct Keyed {
    std::string key;
    const native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord* record;
  };
  std::vector<Keyed> ordered;
  ordered.reserve(records.size());
  for (const auto& record : records) ordered.push_back({foundation::text::lowercased(record.discoveryID), &record});
  std::ranges::stable_sort(ordered, std::less<>{}, &Keyed::key);
  std::string lines;
  for (const auto& [key, record] : ordered) {
    lines += record->discoveryID;
    lines += '\0';
    lines += record->browserInstanceID;
    lines += '\0';
    lines += record->connectionID;
    lines += '\0';
    lines += std::to_string(record->hostProcessIdentifier);
    lines += '\n';
  }
  return foundation::sha256Hex(lines);
}

}  // namespace browser_provider
