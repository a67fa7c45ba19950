#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"

#include <algorithm>

#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kListInvalid = "connections-list-result-invalid";

BrowserProgramFailure brokerResultInvalid(std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid("browser.connectionBroker", std::string(evidence));
}

bool isLowercaseHexDigest(const std::string* digest) {
  return digest != nullptr && digest->size() == 64 && std::ranges::all_of(*digest, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::expected<CorvaneZurireviBrowserDiscoveryRecord, BrowserProgramFailure> decodeRecord(const Json& value) {
  auto record = foundation::decodeJSON<CorvaneZurireviBrowserDiscoveryRecord>(value);
  if (!record) return std::unexpected(brokerResultInvalid("discovery-record-invalid"));
  return std::move(*record);
}

std::optional<std::string> stringMember(const JsonObject& object, std::string_view name) {
  if (const std::string* text = foundation::findString(object, name)) return *text;
  return std::nullopt;
}

std::expected<BrowserConnectionIssue, BrowserProgramFailure> decodeIssue(const Json& value) {
  const JsonObject* object = value.ifObject();
  const std::string* reason = object != nullptr ? foundation::findString(*object, "reason") : nullptr;
  if (object == nullptr || object->empty() || reason == nullptr) {
    return std::unexpected(brokerResultInvalid(kListInvalid));
  }
  BrowserConnectionIssue issue{stringMember(*object, "browserInstanceId"), stringMember(*object, "connectionId"),
                               *reason, stringMember(*object, "evidence"), std::nullopt};
  const Json* details = foundation::findMember(*object, "details");
  if (issue.browserInstanceID.has_value() != issue.connectionID.has_value() ||
      (details != nullptr && details->ifObject() == nullptr)) {
    return std::unexpected(brokerResultInvalid("connection-issue-target-or-details-invalid"));
  }
  if (details != nullptr) issue.details = *details;
  return issue;
}

template <class Element>
std::expected<std::vector<Element>, BrowserProgramFailure> decodeEach(
    const foundation::JsonArray& array, std::expected<Element, BrowserProgramFailure> (*decode)(const Json&)) {
  std::vector<Element> decoded;
  decoded.reserve(array.size());
  for (const Json& element : array) {
    auto one = decode(element);
    if (!one) return std::unexpected(std::move(one.error()));
    decoded.push_back(std::move(*one));
  }
  return decoded;
}

}  // namespace

std::expected<BrowserConnectionInventory, BrowserProgramFailure> decodeBrowserConnectionInventory(const Json& result) {
  const JsonObject* object = result.ifObject();
  if (object == nullptr) return std::unexpected(brokerResultInvalid(kListInvalid));
  const std::string* digest = foundation::findString(*object, "connectionInventoryDigest");
  const Json* records = foundation::findMember(*object, "records");
  const Json* issues = foundation::findMember(*object, "issues");
  if (!isLowercaseHexDigest(digest) || records == nullptr || records->ifArray() == nullptr || issues == nullptr ||
      issues->ifArray() == nullptr) {
    return std::unexpected(brokerResultInvalid(kListInvalid));
  }
  auto decodedRecords = decodeEach(*records->ifArray(), &decodeRecord);
  if (!decodedRecords) return std::unexpected(std::move(decodedRecords.error()));
  auto decodedIssues = decodeEach(*issues->ifArray(), &decodeIssue);
  if (!decodedIssues) return std::unexpected(std::move(decodedIssues.error()));
  return BrowserConnectionInventory{*digest, std::move(*decodedRecords), std::move(*decodedIssues)};
}

std::expected<CorvaneZurireviBrowserDiscoveryRecord, BrowserProgramFailure> decodeBrowserConnectionRecord(
    const Json& result, const BrowserConnectionBrokerTarget& target, std::string_view teamIdentifier) {
  const JsonObject* object = result.ifObject();
  // The record's own encoding names exactly the members a record has.
  const Json shape = native_host_discovery::toJSON(CorvaneZurireviBrowserDiscoveryRecord{});
  const bool sameMembers = object != nullptr && object->size() == shape.ifObject()->size() &&
                           std::ranges::all_of(*shape.ifObject(), [object](const auto& member) {
                             return object->contains(member.first);
                           });
  if (!sameMembers) return std::unexpected(brokerResultInvalid("connection-record-result-invalid"));
  auto record = decodeRecord(result);
  if (!record) return record;
  const bool ours = record->schemaVersion == native_host_discovery::kDiscoveryRecordSchemaVersion &&
                    record->bridgeProtocolVersion == native_host_discovery::kBridgeProtocolVersion &&
                    record->hostSigningIdentifier == native_host_discovery::kNativeHostSigningIdentifier &&
                    record->hostSigningTeamIdentifier == teamIdentifier &&
                    record->browserInstanceID == target.browserInstanceID &&
                    record->connectionID == target.connectionID && record->hostProcessIdentifier >= 1 &&
                    foundation::Uuid::parse(record->discoveryID) && foundation::Uuid::parse(record->hostNonce);
  if (!ours) return std::unexpected(brokerResultInvalid("connection-record-identity-invalid"));
  return record;
}

std::expected<BrowserConnectionInventory, BrowserProgramFailure> listBrowserConnections(
    CorvaneZurireviBrowserConnectionBrokerClient& client) {
  auto result = client.request("connections.list", std::nullopt, {});
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeBrowserConnectionInventory(*result);
}

std::expected<CorvaneZurireviBrowserDiscoveryRecord, BrowserProgramFailure> readBrowserConnectionRecord(
    CorvaneZurireviBrowserConnectionBrokerClient& client, const BrowserConnectionBrokerTarget& target,
    std::string_view teamIdentifier) {
  auto result = client.request("connection.record", target, {});
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeBrowserConnectionRecord(*result, target, teamIdentifier);
}

}  // namespace browser_provider
