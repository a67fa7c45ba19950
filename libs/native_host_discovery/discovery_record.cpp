#include "libs/native_host_discovery/discovery_record.hpp"

#include "foundation/json/json_record.hpp"
#include "foundation/json/json_text.hpp"

namespace native_host_discovery {

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(CorvaneZurireviNativeHostDiscoveryRecord, (schemaVersion, "schemaVersion"),
                                         (bridgeProtocolVersion, "bridgeProtocolVersion"),
                                         (browserInstanceID, "browserInstanceId"), (connectionID, "connectionId"),
                                         (discoveryID, "discoveryId"), (hostNonce, "hostNonce"),
                                         (socketPath, "socketPath"), (hostProcessIdentifier, "hostPid"),
                                         (hostSigningIdentifier, "hostSigningIdentifier"),
                                         (hostSigningTeamIdentifier, "hostSigningTeamIdentifier"),
                                         (extensionVersion, "extensionVersion"),
                                         (localTransportVersion, "localTransportVersion"),
                                         (zurireviAPIProtocolVersion, "zurireviAPIProtocolVersion"))

std::string encodeDiscoveryRecord(const CorvaneZurireviNativeHostDiscoveryRecord& record) {
  // Only strings and integers: the text cannot fail.
  return *foundation::writeJson(toJSON(record));
}

foundation::Decoded<CorvaneZurireviNativeHostDiscoveryRecord> decodeDiscoveryRecord(std::string_view text) {
  auto json = foundation::readJson(text, {.maximumDepth = 2, .allowScalarTopLevel = false});
  if (!json) {
    return std::unexpected(foundation::dataCorrupted("the discovery record is no JSON object: " +
                                                     std::string(foundation::describe(json.error()))));
  }
  return foundation::decodeJSON<CorvaneZurireviNativeHostDiscoveryRecord>(*json);
}

std::string discoveryRecordFileName(std::string_view discoveryID) { return std::string(discoveryID) + ".json"; }

bool isDiscoveryRecordFileName(std::string_view fileName) {
  return fileName.size() > 5 && fileName.ends_with(".json") && !fileName.starts_with(".");
}

}  // namespace native_host_discovery
