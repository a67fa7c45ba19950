#include "browser_provider/page_waiters/file_chooser/file_chooser_lease_release.hpp"

#include <exception>
#include <string>

#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

BrowserProgramFailure cleanupFailed(const BrowserFileChooserBinding& binding, std::string evidence) {
  return BrowserProgramFailure::browserFileUploadFailed(BrowserFileUploadFailureKind::cleanupFailed, std::move(evidence),
                                                        binding.target.jsonValue(), false);
}

}  // namespace

std::optional<BrowserProgramFailure> releaseFileChooserLease(CorvaneZurireviBrowserConnection& connection,
                                                             const BrowserFileChooserBinding& binding) {
  try {
    auto released =
        connection.releaseDebuggerLease(binding.target.tabID, BrowserConnectionClock::now() + kFileChooserLeaseReleaseTime);
    if (released) return std::nullopt;
    return replaceStepFailure(released.error(), cleanupFailed(binding, released.error().code()));
  } catch (const std::exception&) {
    return cleanupFailed(binding, "unexpected-file-chooser-release-failure");
  }
}

}  // namespace browser_provider
