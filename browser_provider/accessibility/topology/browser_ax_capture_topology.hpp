#pragma once
// Where each frame of an accessibility capture was read (the tab's own session or a child target's flat
// session) and which element of which parent document owns it, in capture order: every parent before its
// children, the top frame first. Lookups by frame id go through an index that keeps the first frame of an
// id, so a list that repeats an id answers as a scan in list order would.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {

class CorvaneZurireviDebuggerPageSession;

inline constexpr std::size_t kAXTopologyMaximumFrames = 100'000;

// The session a frame's document was read from: the tab's own (`rootTab`, its tab id) or the flat
// session of an out-of-process child target (`childTarget`, its target id).
class BrowserAXSource {
 public:
  static BrowserAXSource rootTab(std::int64_t tabID) { return BrowserAXSource(tabID); }
  static BrowserAXSource childTarget(std::string targetID) { return BrowserAXSource(std::move(targetID)); }

  bool isRootTab() const { return std::holds_alternative<std::int64_t>(value_); }
  // The tab id of a `rootTab` source.
  std::optional<std::int64_t> tabID() const;
  // The target id of a `childTarget` source.
  std::optional<std::string> childTargetID() const;
  // "tab:" and the decimal tab id, or the target id itself.
  std::string sourceKey() const;

  friend bool operator==(const BrowserAXSource&, const BrowserAXSource&) = default;

 private:
  explicit BrowserAXSource(std::variant<std::int64_t, std::string> value) : value_(std::move(value)) {}
  std::variant<std::int64_t, std::string> value_;
  friend struct std::hash<BrowserAXSource>;
};

struct BrowserAXFrameSource {
  std::string frameID;
  std::string loaderID;
  std::optional<std::string> parentFrameID;  // absent only for the top frame
  BrowserAXSource source = BrowserAXSource::rootTab(0);
  std::optional<std::int64_t> ownerBackendNodeID;  // the iframe, frame, object or embed in the parent document
  std::optional<BrowserAXSource> ownerSource;      // where the parent document was read
  friend bool operator==(const BrowserAXFrameSource&, const BrowserAXFrameSource&) = default;
};

class BrowserAXCaptureTopology {
 public:
  BrowserAXCaptureTopology() = default;
  explicit BrowserAXCaptureTopology(std::vector<BrowserAXFrameSource> frames);

  void append(BrowserAXFrameSource frame);
  const std::vector<BrowserAXFrameSource>& frames() const { return frames_; }

  // The first frame of the list with `frameID`.
  const BrowserAXFrameSource* frameSource(std::string_view frameID) const;
  // The frames whose parent is `frameID`, in list order.
  std::vector<const BrowserAXFrameSource*> children(std::string_view frameID) const;

  // The locator's frame path from the top frame to `frameID`, top first; the session fields are left for
  // the locator to fill when it routes. pageSnapshotInvalid ("browser.ax.topology", ...) when the list
  // gives no sound path.
  std::expected<BrowserLocatorFrameScope, BrowserProgramFailure> frameScope(std::string_view frameID) const;

  // Proves the list against the live tab of `session` (a prepared session): per source one DOM snapshot and
  // one frame tree, every document's owner elements rediscovered; the live frames, their parents, loaders
  // and owners must be exactly these. Changes nothing.
  std::expected<void, BrowserProgramFailure> capture(CorvaneZurireviDebuggerPageSession& session) const;

  friend bool operator==(const BrowserAXCaptureTopology& a, const BrowserAXCaptureTopology& b) {
    return a.frames_ == b.frames_;
  }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  using Index = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  std::vector<BrowserAXFrameSource> frames_;
  Index firstByID_;
  std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>> childrenByParent_;
};

// The failure of a topology rule: pageSnapshotInvalid ("browser.ax.topology", `evidence`).
BrowserProgramFailure topologyFailure(std::string_view evidence);

}  // namespace browser_provider

template <>
struct std::hash<browser_provider::BrowserAXSource> {
  std::size_t operator()(const browser_provider::BrowserAXSource& source) const noexcept;
};
