#pragma once
// Everything one "run_browser" tool call produces and may refer to later in the same call: page
// snapshots with their element references, the per-tab revisions inspections are projected against,
// visible-text snapshots and screenshots. The worker coordinator owns one per call and hands it to every
// browser call of the program, one call at a time, so the context needs no lock; nothing in it outlives
// the call. Operations that fail leave the context as it was.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_state/browser_page_revision.hpp"
#include "browser_provider/page_state/browser_page_snapshot_reference.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_element_wait_reference.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/tool_call/browser_program_image_content.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

// The most screenshot bytes one tool call keeps.
inline constexpr std::int64_t kInvocationScreenshotBytesMaximum = 16'777'216;

class BrowserProgramInvocationContext {
 public:
  template <class T>
  using Result = std::expected<T, BrowserProgramFailure>;

  // `invocationID` is a lower-case UUID the coordinator made when the call started.
  BrowserProgramInvocationContext(std::string invocationID, BrowserProgramToolCallContext toolCallContext);
  BrowserProgramInvocationContext(const BrowserProgramInvocationContext&) = delete;
  BrowserProgramInvocationContext& operator=(const BrowserProgramInvocationContext&) = delete;

  const std::string& invocationID() const { return invocationID_; }
  const BrowserProgramToolCallContext& toolCallContext() const { return toolCallContext_; }
  const std::unordered_map<std::string, BrowserPageSnapshotReference>& snapshots() const { return snapshots_; }
  const std::unordered_map<BrowserPageTarget, BrowserPageRevisionState>& revisions() const { return revisions_; }
  const std::unordered_map<std::string, BrowserVisibleTextSnapshotReference>& visibleTextSnapshots() const {
    return visibleTextSnapshots_;
  }
  const std::unordered_map<BrowserPageTarget, BrowserVisibleTextRevisionState>& visibleTextRevisions() const {
    return visibleTextRevisions_;
  }
  const std::unordered_map<std::string, BrowserProgramImageContent>& screenshots() const { return screenshots_; }
  std::int64_t screenshotBytes() const { return screenshotBytes_; }

  // Forgets the tab's revisions and snapshots (a page-changing operation ran on it); screenshots stay.
  void invalidatePageState(const BrowserPageTarget& target);

  // Keeps a PNG screenshot under a new "image-" reference, unless the call's total would pass 16 MiB.
  Result<std::string> registerScreenshot(std::vector<std::uint8_t> data, std::int64_t width, std::int64_t height);

  // The program's result with every string naming a screenshot of this call replaced by its image
  // descriptor; each screenshot met is appended to `images` once, its index kept in `indexes`.
  foundation::Json replaceImageReferences(const foundation::Json& value, std::vector<BrowserProgramImageContent>& images,
                                          std::unordered_map<std::string, std::int64_t>& indexes) const;

  // What a caller checks of a projection before it is kept (the size of the result built from it).
  using PageSnapshotCheck =
      std::function<std::expected<void, BrowserProgramFailure>(const BrowserPageRevisionProjection&)>;

  // Registers an inspection of the tab's main-frame document and projects it against the tab's previous
  // revision: full, diff or unchanged. A failure of `beforeCommit` leaves the tab's previous revision and
  // snapshot as they were, so a result the program never received is never the base of the next one.
  Result<BrowserPageRevisionProjection> registerPageSnapshot(const BrowserPageTarget& target, std::string frameID,
                                                             std::string loaderID, std::string documentURL,
                                                             std::vector<BrowserPageRevisionCandidate> candidates,
                                                             bool diffDisabled,
                                                             const PageSnapshotCheck& beforeCommit = {});

  // Registers a visible-text read; references carry over within the same main-frame document.
  Result<BrowserVisibleTextRegistration> registerVisibleTextSnapshot(const BrowserPageTarget& target,
                                                                     const BrowserPageFrame& mainFrame,
                                                                     std::vector<BrowserVisibleTextCandidate> candidates);

  // The element a program names by snapshot id and element reference, bound for an action.
  Result<BrowserPageActionElementBinding> resolveElementReference(std::string_view snapshotID,
                                                                  std::string_view elementReference,
                                                                  const BrowserPageTarget& target) const;
  Result<BrowserPageElementWaitReference> resolveWaitReference(std::string_view snapshotID,
                                                               std::string_view elementReference,
                                                               const BrowserPageTarget& target) const;
  // The document a page snapshot of this call and tab was taken of.
  Result<BrowserPageMainFrame> pageSnapshotMainFrame(std::string_view snapshotID,
                                                     const BrowserPageTarget& target) const;
  // The binding when the snapshot holds the element with a DOM node; nothing otherwise.
  Result<std::optional<BrowserPageActionElementBinding>> resolveElementReferenceIfPresent(
      std::string_view snapshotID, std::string_view elementReference, const BrowserPageTarget& target) const;

  // Records a located element as a snapshot of its own (never replaced by an inspection).
  BrowserPageActionElementBinding registerLocatedElement(const BrowserPageLocatedElement& located);

 private:
  // The snapshot and node a reference names, after the checks every look-up makes in order.
  struct ResolvedNode {
    const BrowserPageSnapshotReference* snapshot;
    const BrowserPageNodeReference* node;
    std::int64_t backendDOMNodeID;
  };
  Result<ResolvedNode> resolveNode(std::string_view snapshotID, std::string_view elementReference,
                                   const BrowserPageTarget& target) const;

  std::string invocationID_;
  BrowserProgramToolCallContext toolCallContext_;
  std::unordered_map<std::string, BrowserPageSnapshotReference> snapshots_;
  std::unordered_map<BrowserPageTarget, BrowserPageRevisionState> revisions_;
  std::unordered_map<std::string, BrowserVisibleTextSnapshotReference> visibleTextSnapshots_;
  std::unordered_map<BrowserPageTarget, BrowserVisibleTextRevisionState> visibleTextRevisions_;
  std::unordered_map<std::string, BrowserProgramImageContent> screenshots_;
  std::int64_t screenshotBytes_ = 0;
};

}  // namespace browser_provider
