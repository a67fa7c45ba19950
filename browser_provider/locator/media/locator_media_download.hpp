#pragma once
// The page side of an approved media download: the locator resolved again and held to the element the user
// approved, that element's remote object in its frame's world, the download started from it, and the object
// released whatever happened. A release that fails says whether the download may already have started.
#include <expected>

#include "browser_provider/locator/media/media_download_trigger.hpp"
#include "browser_provider/locator/plan/browser_locator_plan.hpp"

namespace browser_provider {

struct LocatorMediaDownload {
  const BrowserLocatorPlan& plan;
  CorvaneZurireviDebuggerPageSession::TimePoint resolutionDeadline;
  const BrowserPageActionElementBinding& binding;
  const BrowserProgramActionApprovalRequest& approval;
  BrowserProgramInvocationContext& invocation;
  MediaDownloadHooks hooks;
};

// The empty object once the download was started.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runLocatorMediaDownload(
    CorvaneZurireviDebuggerPageSession& session, const LocatorMediaDownload& download);

}  // namespace browser_provider
