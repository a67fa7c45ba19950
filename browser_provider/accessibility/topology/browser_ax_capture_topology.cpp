#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"

namespace browser_provider {

std::optional<std::int64_t> BrowserAXSource::tabID() const {
  if (const auto* id = std::get_if<std::int64_t>(&value_)) return *id;
  return std::nullopt;
}

std::optional<std::string> BrowserAXSource::childTargetID() const {
  if (const auto* id = std::get_if<std::string>(&value_)) return *id;
  return std::nullopt;
}

std::string BrowserAXSource::sourceKey() const {
  if (const auto* id = std::get_if<std::int64_t>(&value_)) return browserAXCanonicalTabSourceKey(*id);
  return std::get<std::string>(value_);
}

BrowserProgramFailure topologyFailure(std::string_view evidence) {
  return BrowserProgramFailure::pageSnapshotInvalid("browser.ax.topology", std::string(evidence));
}

BrowserAXCaptureTopology::BrowserAXCaptureTopology(std::vector<BrowserAXFrameSource> frames) {
  frames_.reserve(frames.size());
  for (auto& frame : frames) append(std::move(frame));
}

void BrowserAXCaptureTopology::append(BrowserAXFrameSource frame) {
  const auto position = frames_.size();
  firstByID_.try_emplace(frame.frameID, position);
  if (frame.parentFrameID) childrenByParent_[*frame.parentFrameID].push_back(position);
  frames_.push_back(std::move(frame));
}

const BrowserAXFrameSource* BrowserAXCaptureTopology::frameSource(std::string_view frameID) const {
  const auto found = firstByID_.find(frameID);
  return found == firstByID_.end() ? nullptr : &frames_[found->second];
}

std::vector<const BrowserAXFrameSource*> BrowserAXCaptureTopology::children(std::string_view frameID) const {
  std::vector<const BrowserAXFrameSource*> result;
  if (const auto found = childrenByParent_.find(frameID); found != childrenByParent_.end()) {
    result.reserve(found->second.size());
    for (const auto position : found->second) result.push_back(&frames_[position]);
  }
  return result;
}

std::expected<BrowserLocatorFrameScope, BrowserProgramFailure> BrowserAXCaptureTopology::frameScope(
    std::string_view frameID) const {
  std::set<std::string, std::less<>> visited{std::string(frameID)};
  std::vector<BrowserLocatorFrameScope::Entry> reversed;
  const auto entryOf = [](const BrowserAXFrameSource& frame) {
    BrowserLocatorFrameScope::Entry entry;
    entry.frameID = frame.frameID;
    entry.loaderID = frame.loaderID;
    entry.parentID = frame.parentFrameID;
    entry.ownerBackendNodeID = frame.ownerBackendNodeID;
    entry.targetID = frame.source.childTargetID();
    return entry;
  };
  std::string_view current = frameID;
  while (true) {
    const auto* frame = frameSource(current);
    if (frame == nullptr) return std::unexpected(topologyFailure("frame-path-invalid"));
    if (!frame->parentFrameID) {
      if (frame->ownerBackendNodeID || frame->ownerSource || !frame->source.isRootTab()) {
        return std::unexpected(topologyFailure("frame-root-invalid"));
      }
      reversed.push_back(entryOf(*frame));
      break;
    }
    const auto* parent = frameSource(*frame->parentFrameID);
    if (!frame->ownerBackendNodeID || *frame->ownerBackendNodeID < 1 || parent == nullptr || !frame->ownerSource ||
        *frame->ownerSource != parent->source) {
      return std::unexpected(topologyFailure("frame-owner-source-invalid"));
    }
    reversed.push_back(entryOf(*frame));
    if (!visited.insert(*frame->parentFrameID).second) return std::unexpected(topologyFailure("frame-path-invalid"));
    current = *frame->parentFrameID;
  }
  std::ranges::reverse(reversed);
  return BrowserLocatorFrameScope{std::move(reversed)};
}

}  // namespace browser_provider

std::size_t std::hash<browser_provider::BrowserAXSource>::operator()(
    const browser_provider::BrowserAXSource& source) const noexcept {
  const std::size_t discriminator = source.value_.index();
  const std::size_t payload =
      std::visit([](const auto& value) { return std::hash<std::decay_t<decltype(value)>>{}(value); }, source.value_);
  return discriminator * 0x9e3779b97f4a7c15ULL ^ (payload + 0x9e3779b97f4a7c15ULL + (discriminator << 6));
}
