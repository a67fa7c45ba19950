#pragma once
// The accessibility indices a program acts on: per browser session and tab the latest state read, each
// index naming the element binding behind it. An index is issued once from one counter the whole service
// shares, so it never names another element; an element keeps its index while it survives in the same
// main-frame document from one state to the next. No lock: the service's accessibility calls reach it one
// at a time, and every change is written at the very end of an operation that can no longer fail.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

class BrowserProgramInvocationContext;

inline constexpr std::string_view kAXStateHeading = "Accessibility state (main frame)";
inline constexpr std::string_view kAXStateUnchanged = "No accessibility-tree change.";
inline constexpr std::string_view kAXIndexStaleReason = "ax-index-missing-or-stale";

// The session and tab an index belongs to; an index resolves only in its own.
struct BrowserAXScope {
  std::string sessionID;
  BrowserPageTarget target;
  friend bool operator==(const BrowserAXScope&, const BrowserAXScope&) = default;
};

struct BrowserAXScopeHash {
  std::size_t operator()(const BrowserAXScope& scope) const noexcept;
};

// The tab's current main frame, read after a state was taken, to prove it still shows the same document.
using BrowserAXMainFrameCheck =
    std::function<std::expected<BrowserPageMainFrame, BrowserProgramFailure>(const BrowserPageMainFrame& expected)>;

class BrowserAXRevisionStore {
 public:
  struct Revision {
    BrowserPageMainFrame frame;
    std::map<std::int64_t, BrowserPageActionElementBinding> bindings;
    std::unordered_map<std::string, std::int64_t> identities;  // accessibility node id -> index
    std::map<std::int64_t, std::string> lines;
    std::vector<std::string> passive;
    std::map<std::int64_t, std::vector<std::string>> secondaryActions;
    std::map<std::int64_t, BrowserProgramJSONValue> valueEligibility;
  };

  // Records the inspection `capture` of `target` as the scope's new revision and renders it, in full or as
  // the difference from the scope's previous revision of the same document. `checkMainFrame` runs last,
  // before anything is stored.
  std::expected<std::string, BrowserProgramFailure> recordState(const BrowserPageTarget& target,
                                                                const BrowserProgramJSONValue& capture,
                                                                bool disableDiffing,
                                                                const BrowserProgramInvocationContext& invocation,
                                                                const BrowserAXMainFrameCheck& checkMainFrame);

  // Replaces the scope's revision with one holding `binding` alone, under a fresh index it returns.
  std::expected<std::int64_t, BrowserProgramFailure> registerSingleBinding(const BrowserAXScope& scope,
                                                                           BrowserPageActionElementBinding binding,
                                                                           std::vector<std::string> secondaryActions,
                                                                           BrowserProgramJSONValue valueEligibility);

  std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> binding(const BrowserAXScope& scope,
                                                                                std::int64_t index) const;
  // The binding once the element's value-eligibility facts allow setting its value.
  std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> valueSettingBinding(const BrowserAXScope& scope,
                                                                                            std::int64_t index) const;
  // The binding once the element offers `action` ("Expand" or "Collapse", exactly).
  std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> secondaryActionBinding(
      const BrowserAXScope& scope, std::int64_t index, std::string_view action) const;

  // Drops the scope's revision (a canonical capture replaced it).
  void forgetScope(const BrowserAXScope& scope);
  // Drops the revisions of a closed tab, for every session.
  void discardTarget(const BrowserPageTarget& target);
  // Drops the revisions of every tab `gone` holds true for (their connection went away).
  void discardTargets(const std::function<bool(const BrowserPageTarget&)>& gone);

  const Revision* revision(const BrowserAXScope& scope) const;
  std::int64_t nextIndex() const { return nextIndex_; }
  // Only for tests of the counter's end.
  void setNextIndexForTesting(std::int64_t next) { nextIndex_ = next; }

 private:
  std::unordered_map<BrowserAXScope, Revision, BrowserAXScopeHash> revisions_;
  std::int64_t nextIndex_ = 0;
};

}  // namespace browser_provider
