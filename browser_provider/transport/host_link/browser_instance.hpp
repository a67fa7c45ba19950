#pragma once
// The summary of one discovered connection that the browser service lists for programs: which browser
// and connection, and the versions its extension speaks.
#include <string>

#include "browser_provider/transport/host_link/browser_discovery_store.hpp"

namespace browser_provider {

struct CorvaneZurireviBrowserInstance {
  std::string browserInstanceID;
  std::string connectionID;
  std::string extensionVersion;
  std::string transportVersion;
  std::string apiProtocolVersion;
  friend bool operator==(const CorvaneZurireviBrowserInstance&, const CorvaneZurireviBrowserInstance&) = default;
};

inline CorvaneZurireviBrowserInstance browserInstanceOf(const CorvaneZurireviBrowserDiscoveryRecord& record) {
  return {record.browserInstanceID, record.connectionID, record.extensionVersion, record.localTransportVersion,
          record.zurireviAPIProtocolVersion};
}

}  // namespace browser_provider
