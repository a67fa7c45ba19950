#pragma once
// The discovery record: one JSON file per running native-messaging host, read by the application (to
// show the extension's connection) and by the provider's broker (to find the host's socket). The host
// writes it; this is the one definition of its form.
//
// The file holds one compact JSON object, members in ascending name order, "/" not escaped, with the 13
// members below. Reading requires all of them with their types and ignores others; what a reader
// demands beyond that (exactly these members, text limits) is the reader's.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"

namespace native_host_discovery {

inline constexpr std::int64_t kDiscoveryRecordSchemaVersion = 1;
// The bridge protocol the host speaks on its socket.
inline constexpr std::string_view kBridgeProtocolVersion = "2.0.0";
// The host's identifier in the signed manifest of our executables.
inline constexpr std::string_view kNativeHostSigningIdentifier = "ai.corvane.talvo.corvane-operator-native-host";

struct CorvaneZurireviNativeHostDiscoveryRecord {
  std::int64_t schemaVersion = kDiscoveryRecordSchemaVersion;
  std::string bridgeProtocolVersion;
  std::string browserInstanceID;
  std::string connectionID;
  std::string discoveryID;
  std::string hostNonce;
  std::string socketPath;
  std::int32_t hostProcessIdentifier = 0;
  std::string hostSigningIdentifier;
  std::string hostSigningTeamIdentifier;
  std::string extensionVersion;
  std::string localTransportVersion;
  std::string zurireviAPIProtocolVersion;
  friend bool operator==(const CorvaneZurireviNativeHostDiscoveryRecord&,
                         const CorvaneZurireviNativeHostDiscoveryRecord&) = default;
};

foundation::Json toJSON(const CorvaneZurireviNativeHostDiscoveryRecord& record);
foundation::Decoded<CorvaneZurireviNativeHostDiscoveryRecord> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CorvaneZurireviNativeHostDiscoveryRecord>);

// The file's bytes.
std::string encodeDiscoveryRecord(const CorvaneZurireviNativeHostDiscoveryRecord& record);
// The record in a file's bytes: JSON text holding one object with the 13 members.
foundation::Decoded<CorvaneZurireviNativeHostDiscoveryRecord> decodeDiscoveryRecord(std::string_view text);

// "<discoveryId>.json", the record's file name in the record directory.
std::string discoveryRecordFileName(std::string_view discoveryID);
// True for a name a record file may have (ends in ".json" and is not hidden): temporary files of a
// record being written start with ".".
bool isDiscoveryRecordFileName(std::string_view fileName);

}  // namespace native_host_discovery
