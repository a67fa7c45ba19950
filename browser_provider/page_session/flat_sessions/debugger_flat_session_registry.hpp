#pragma once
// Which flat child sessions (iframes and other child targets auto-attached under a tab's root debugger
// attachment) exist on one host connection, and who their parents are, so that a command naming a
// session reaches only a session seen attached under the tab's current root attachment. Fed by the
// connection's own steps (root attached, tab prepared, root ended) and by the Target attach and detach
// events of the tab's flat-session subscription. It has no lock: its connection's lock guards it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// What a tab's sessions look like at one moment: the root attachment and its children in ascending
// session id order.
struct DebuggerFlatSessionSnapshot {
  struct Child {
    std::string sessionID;
    std::optional<std::string> parentSessionID;
    std::string targetID;
    friend bool operator==(const Child&, const Child&) = default;
  };
  std::string attachmentID;
  std::vector<Child> children;
  friend bool operator==(const DebuggerFlatSessionSnapshot&, const DebuggerFlatSessionSnapshot&) = default;
};

// {"attachmentId", "children": [{"sessionId", "targetId", "parentSessionId" only when there is one}]}.
BrowserProgramJSONValue toJSON(const DebuggerFlatSessionSnapshot& snapshot);

// The session id an event or command names in `value`: none when absent (nullptr); a bounded identifier
// otherwise, JSON null included, else `zurireviResponseInvalid` (`method`, "debugger-source-session-invalid").
std::expected<std::optional<std::string>, BrowserProgramFailure> decodeDebuggerSourceSessionID(
    const foundation::Json* value, std::string_view method);

class DebuggerFlatSessionRegistry {
 public:
  static constexpr std::size_t kMaximumChildrenPerTab = 4096;

  struct Child {
    // None: the child hangs directly under the tab's root session.
    std::optional<std::string> parentSessionID;
    std::string targetID;
    friend bool operator==(const Child&, const Child&) = default;
  };

  // The identifier of each new root attachment; a random UUID unless a test gives its own.
  using AttachmentIDSource = std::function<std::string()>;
  DebuggerFlatSessionRegistry();
  explicit DebuggerFlatSessionRegistry(AttachmentIDSource attachmentIDs);

  // The debugger was attached to the tab: a new attachment id, no children, not prepared.
  void recordRootAttachment(std::int64_t tabID);
  // The host's flat-session capability was verified and the tab's events subscribed; fails
  // "flat-session-root-not-attached" without a root.
  std::expected<void, BrowserProgramFailure> markTabPrepared(std::int64_t tabID);
  // The tab's attachment ended, for `reason`: everything of the tab goes, the reason stays.
  void recordRootDetachment(std::int64_t tabID, std::string reason);
  // The connection let go of the tab's attachment itself: everything of the tab goes except the reason an
  // earlier detachment left.
  void forgetRoot(std::int64_t tabID);
  bool hasRoot(std::int64_t tabID) const { return roots_.contains(tabID); }

  // One event of the tab's flat-session subscription, from `sourceSessionID` (none: the root session).
  // Anything but a Target attach or detach, or an event before the tab is prepared, changes nothing. A
  // refusal leaves the registry as it was.
  std::expected<void, BrowserProgramFailure> handleTargetEvent(std::int64_t tabID,
                                                               const std::optional<std::string>& sourceSessionID,
                                                               std::string_view method,
                                                               const foundation::JsonObject& parameters);

  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> snapshot(std::int64_t tabID) const;

  // The debugger target of a command ({"tabId"} or {"tabId", "sessionId"}): a root command is accepted
  // at once; a session must be a current child of a prepared tab.
  std::expected<void, BrowserProgramFailure> authorizeSessionCommand(const foundation::Json& target) const;

  bool enabled() const { return enabled_; }

 private:
  using Children = std::map<std::string, Child, std::less<>>;

  std::expected<void, BrowserProgramFailure> attach(Children& children, const std::optional<std::string>& source,
                                                    std::string session, std::string_view method,
                                                    const foundation::JsonObject& parameters);
  std::expected<void, BrowserProgramFailure> detach(Children& children, const std::optional<std::string>& source,
                                                    const std::string& session);
  bool isPrepared(std::int64_t tabID) const;

  AttachmentIDSource attachmentIDSource_;
  std::map<std::int64_t, Children> roots_;
  bool enabled_ = false;
  std::map<std::int64_t, std::string> attachmentIDs_;
  std::set<std::int64_t> prepared_;
  std::map<std::int64_t, std::string> detachReasons_;
};

}  // namespace browser_provider
