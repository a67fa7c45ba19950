#include "browser_provider/accessibility/topology/frame_owner_discovery.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <set>

namespace browser_provider::BrowserAXFrameOwnerDiscovery {

namespace {

constexpr std::size_t kMaximumStrings = 100'000;
constexpr std::size_t kMaximumDocuments = 4'096;
constexpr std::size_t kMaximumNodes = 100'000;

constexpr std::array<std::string_view, 4> kOwnerNames{"iframe", "frame", "object", "embed"};
constexpr std::array<std::string_view, 2> kFramelessOwnerNames{"object", "embed"};

std::unexpected<BrowserProgramFailure> refused(std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::pageSnapshotInvalid("browser.ax.frameOwners", std::string(evidence)));
}

std::string asciiLower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered;
}

bool contains(const auto& names, std::string_view name) { return std::ranges::find(names, name) != names.end(); }

// The string entry that `index` names: a non-negative integer below the table's length, at a string.
const std::string* stringEntry(const foundation::JsonArray& strings, const foundation::Json* index) {
  const auto value = index != nullptr ? integerValue(*index) : std::nullopt;
  if (!value || *value < 0 || static_cast<std::size_t>(*value) >= strings.size()) return nullptr;
  return strings[static_cast<std::size_t>(*value)].ifString();
}

bool isNonEmptyObject(const foundation::Json& value) {
  const auto* object = value.ifObject();
  return object != nullptr && !object->empty();
}

// The one document of `frameID`, after every document's frame reference was checked.
std::expected<const foundation::Json*, BrowserProgramFailure> documentOf(const foundation::JsonArray& documents,
                                                                         const foundation::JsonArray& strings,
                                                                         std::string_view frameID) {
  const foundation::Json* match = nullptr;
  std::size_t matches = 0;
  for (const auto& document : documents) {
    const auto* frame = isNonEmptyObject(document) ? stringEntry(strings, document.find("frameId")) : nullptr;
    if (frame == nullptr) return refused("document-frame-invalid");
    if (*frame == frameID) {
      match = &document;
      ++matches;
    }
  }
  if (matches != 1) return refused("document-nodes-invalid");
  return match;
}

bool hasContentDocument(const foundation::Json& node) {
  const auto* document = node.find("contentDocument");
  if (document == nullptr || document->ifObject() == nullptr) return false;
  const auto* type = document->find("nodeType");
  const auto* backend = document->find("backendNodeId");
  const auto typeValue = type != nullptr ? integerValue(*type) : std::nullopt;
  const auto backendValue = backend != nullptr ? integerValue(*backend) : std::nullopt;
  return typeValue == 9 && backendValue.value_or(0) > 0;
}

}  // namespace

std::expected<std::vector<Owner>, BrowserProgramFailure> discover(const foundation::Json& snapshot,
                                                                  std::string_view frameID,
                                                                  CorvaneZurireviDebuggerPageSession& session,
                                                                  const BrowserLocatorFrameRoute& route) {
  const auto* strings = isNonEmptyObject(snapshot) ? snapshot.find("strings") : nullptr;
  const auto* documents = isNonEmptyObject(snapshot) ? snapshot.find("documents") : nullptr;
  if (frameID.empty() || strings == nullptr || strings->ifArray() == nullptr ||
      strings->ifArray()->size() > kMaximumStrings || documents == nullptr || documents->ifArray() == nullptr ||
      documents->ifArray()->size() > kMaximumDocuments) {
    return refused("snapshot-invalid");
  }
  const auto& table = *strings->ifArray();
  auto document = documentOf(*documents->ifArray(), table, frameID);
  if (!document) return std::unexpected(std::move(document.error()));
  const auto* nodes = (*document)->find("nodes");
  const auto* names = nodes != nullptr && isNonEmptyObject(*nodes) ? nodes->find("nodeName") : nullptr;
  const auto* backends = nodes != nullptr && isNonEmptyObject(*nodes) ? nodes->find("backendNodeId") : nullptr;
  if (names == nullptr || names->ifArray() == nullptr || backends == nullptr || backends->ifArray() == nullptr ||
      names->ifArray()->size() != backends->ifArray()->size() || names->ifArray()->size() > kMaximumNodes) {
    return refused("document-nodes-invalid");
  }

  std::set<std::string, std::less<>> seen;
  std::vector<Owner> owners;
  for (std::size_t i = 0; i < names->ifArray()->size(); ++i) {
    const auto* name = stringEntry(table, &(*names->ifArray())[i]);
    if (name == nullptr) return refused("node-name-invalid");
    const auto lowered = asciiLower(*name);
    if (!contains(kOwnerNames, lowered)) continue;
    const auto backendNodeID = integerValue((*backends->ifArray())[i]);
    if (!backendNodeID || *backendNodeID < 1) return refused("owner-backend-invalid");

    auto described = session.sendCommand(
        "DOM.describeNode", foundation::JsonObject{{"backendNodeId", *backendNodeID}, {"depth", 1}, {"pierce", true}},
        std::nullopt, {}, route);
    if (!described) return std::unexpected(std::move(described.error()));
    const auto* node = described->find("node");
    const auto* nodeBackend = node != nullptr && node->ifObject() != nullptr ? node->find("backendNodeId") : nullptr;
    if (nodeBackend == nullptr || integerValue(*nodeBackend) != backendNodeID) {
      return refused("owner-identity-changed");
    }
    const auto* frame = node->find("frameId");
    if (frame == nullptr || frame->ifString() == nullptr || frame->ifString()->empty()) {
      if (contains(kFramelessOwnerNames, lowered)) continue;
      return refused("frame-owner-document-unavailable");
    }
    const auto& ownedFrame = *frame->ifString();
    if (!seen.insert(ownedFrame).second) return refused("duplicate-frame-owner");

    auto owner = session.sendCommand("DOM.getFrameOwner", foundation::JsonObject{{"frameId", ownedFrame}}, std::nullopt,
                                     {}, route);
    if (!owner) return std::unexpected(std::move(owner.error()));
    const auto* ownerBackend = owner->ifObject() != nullptr ? owner->find("backendNodeId") : nullptr;
    if (ownerBackend == nullptr || integerValue(*ownerBackend) != backendNodeID) return refused("frame-owner-changed");

    owners.push_back(Owner{*backendNodeID, ownedFrame, hasContentDocument(*node)});
  }
  return owners;
}

}  // namespace browser_provider::BrowserAXFrameOwnerDiscovery
