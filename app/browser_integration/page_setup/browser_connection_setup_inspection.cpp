// `inspect`: which Chrome installation a pending setup request would act on, and the browser it names. Read-only: it claims,
// answers and opens nothing, so it runs beside any other decision for the same request.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_run.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"

namespace wayfern {
namespace {

// The browser a request is for, by its own name, when it names one: the source window's. A general request
// leaves the browser to whichever connects, so it names none.
std::optional<std::string> requestedBrowserName(const AgentRuntimeBrowserConnectionSetupTarget& target) {
  const auto* source = target.ifSourceChrome();
  const auto* distribution = source ? platform::chromeDistributionNamed(source->bundleIdentifier) : nullptr;
  if (distribution == nullptr) return std::nullopt;
  return distribution->windowTitleProduct;
}

// The evidence without its diagnostic, which never reaches the page.
VadedJSONValue installationResult(const BrowserChromeInstallationEvidence& evidence,
                                  const std::optional<std::string>& browser) {
  VadedJSONObject result{{"installation", VadedJSONObject{{"status", evidence.status},
                                                          {"profile", evidence.profile},
                                                          {"version", evidence.version},
                                                          {"reason", evidence.reason}}}};
  if (browser) result.emplace("browser", *browser);
  return result;
}

// The request as the bus holds it on the thread's active turn; when it fails, the page is told why.
boost::asio::awaitable<std::optional<AgentRuntimeBrowserConnectionSetupElicitation>> readOrTellPage(
    const BrowserConnectionSetupRun& run) {
  auto reading = run.bus->browserConnectionSetupElicitation(run.threadID, run.arguments.requestID,
                                                            run.arguments.operationDigest, true);
  auto elicitation = co_await std::move(reading);
  if (elicitation) co_return std::move(*elicitation);
  auto sending = run.page->sendFailure(setupPageFailure(elicitation.error()));
  co_await std::move(sending);
  co_return std::nullopt;
}

}  // namespace

boost::asio::awaitable<void> inspectBrowserConnectionSetup(BrowserConnectionSetupRun run) {
  auto reading = readOrTellPage(run);
  const auto elicitation = co_await std::move(reading);
  if (!elicitation) co_return;
  auto inspecting = run.coordinator->installationEvidence(elicitation->target, run.page->submissionSourceSnapshot());
  const auto evidence = co_await std::move(inspecting);
  if (!evidence) {
    auto sending = run.page->sendFailure(BrowserConnectionSetupPageFailure::setup(evidence.error()));
    co_return co_await std::move(sending);
  }
  const bool cancelled = co_await isTaskCancelled();
  if (cancelled || !run.page->documentIsCurrent()) co_return;
  // Read again: the request must still stand after the time the inspection took.
  auto rereading = readOrTellPage(run);
  const auto again = co_await std::move(rereading);
  if (!again) co_return;
  auto delivering = run.page->deliverResult(installationResult(*evidence, requestedBrowserName(again->target)));
  co_await std::move(delivering);
}

}  // namespace wayfern
