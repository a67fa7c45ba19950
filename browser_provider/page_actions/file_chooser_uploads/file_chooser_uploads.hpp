#pragma once
// The file chooser calls. A page's file input is filled only through a chooser the page opened and a wait
// intercepted, and only with files the user picked in the form of a file-resolution request: setFiles takes
// the chooser once and sets the picked files. The development route (retainForDevelopment, then
// setDevelopmentFiles) exists only in builds with the development switches and only while the provider was
// started with development uploads; it too sets only the files the user picked for the retained chooser,
// whatever the environment says, so a program can never name a local file itself.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/service/owners/browser_deferred_waits.hpp"

namespace browser_provider {

class FileChooserUploads final : public PageActionTargetState {
 public:
  static constexpr std::size_t kRetainedChoosersMaximum = 128;
  using Waits = std::function<std::shared_ptr<BrowserDeferredWaits>()>;
  using Result = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
  using Resolution = std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>;

  // `developmentUploads`: the provider was started with development uploads (honoured only in builds with the
  // development switches).
  FileChooserUploads(Waits waits, bool developmentUploads);

  Resolution resolveSetFiles(const PageActionApprovalCall& call) const;
  Result executeSetFiles(const BrowserOwnedCall& call) const;
  // The retained chooser's token as a JSON string.
  Result retainForDevelopment(const BrowserOwnedCall& call);
  Resolution resolveDevelopmentFiles(const PageActionApprovalCall& call) const;
  // An empty object once the files are set.
  Result executeDevelopmentFiles(const BrowserOwnedCall& call);

  // Retained choosers of connections no longer listed are forgotten; their leases went at the retain.
  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) override;
  void tearDown() override;

  std::size_t retainedCount() const;

 private:
  std::optional<BrowserDevelopmentFileChooser> retained(const std::string& token) const;

  const Waits waits_;
  const bool developmentUploads_;
  mutable std::mutex lock_;
  std::map<std::string, BrowserDevelopmentFileChooser, std::less<>> retained_;
};

// The three calls' entries on one FileChooserUploads, registered as per-target state.
void addFileChooserUploadPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
