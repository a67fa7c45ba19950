#include "browser_provider/page_inspect/projector/capture_text_reading.hpp"

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/values/json/browser_program_json_selection.hpp"

namespace browser_provider::page_inspect {

namespace {

using Projector = CorvaneZurireviPageSnapshotProjector;
using Selection = BrowserProgramJSONSelection;

const Selection kValueOnly{{"value", {}}};

const Selection kAXTree{{"nodes",
                         Selection{{"nodeId", {}},
                                   {"parentId", {}},
                                   {"childIds", {}},
                                   {"ignored", {}},
                                   {"backendDOMNodeId", {}},
                                   {"role", kValueOnly},
                                   {"name", kValueOnly},
                                   {"value", kValueOnly},
                                   {"chromeRole", kValueOnly},
                                   {"properties", Selection{{"name", {}}, {"value", kValueOnly}}}}}};

const Selection kDOMSnapshot{
    {"strings", {}},
    {"documents", Selection{{"frameId", {}},
                            {"documentURL", {}},
                            {"title", {}},
                            {"nodes", Selection{{"backendNodeId", {}}, {"nodeName", {}}, {"attributes", {}}}},
                            {"layout", Selection{{"nodeIndex", {}}, {"bounds", {}}}}}}};

std::expected<foundation::Json, BrowserProgramFailure> selected(std::string_view text, const Selection& selection,
                                                                 std::string_view component) {
  auto value = decodeSelectedJSON(text, selection);
  if (!value) {
    return std::unexpected(
        BrowserProgramFailure::pageSnapshotInvalid(std::string(component), std::string(describe(value.error()))));
  }
  return std::move(*value);
}

std::expected<ReceivedAXNodes, BrowserProgramFailure> uniqueNodesOf(foundation::Json tree) {
  auto received = Projector::readAXNodes(std::move(tree));
  if (!received) return std::unexpected(std::move(received.error()));
  const auto count = static_cast<std::int64_t>(received->size());
  auto unique = Projector::uniqueAXNodes(std::move(*received));
  if (!unique) return std::unexpected(std::move(unique.error()));
  return ReceivedAXNodes{std::move(*unique), count};
}

}  // namespace

std::expected<foundation::Json, BrowserProgramFailure> readDOMSnapshotText(std::string_view text) {
  return selected(text, kDOMSnapshot, "DOMSnapshot.captureSnapshot");
}

std::expected<ReceivedAXNodes, BrowserProgramFailure> readUniqueAXNodesText(std::string_view text) {
  constexpr std::string_view kComponent = "Accessibility.getFullAXTree";
  auto tree = selected(text, kAXTree, kComponent);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto nodes = uniqueNodesOf(std::move(*tree));
  if (!nodes || static_cast<std::int64_t>(nodes->unique.size()) == nodes->receivedCount) return nodes;
  // A node came more than once and its repeats agree in the members read: they are compared whole.
  auto whole = selected(text, {}, kComponent);
  if (!whole) return std::unexpected(std::move(whole.error()));
  return uniqueNodesOf(std::move(*whole));
}

}  // namespace browser_provider::page_inspect
