#include "browser_provider/page_actions/read_only/read_only_page_actions.hpp"

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_actions/read_only/read_only_arguments.hpp"
#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"
#include "browser_provider/page_operations/page_waits/page_wait.hpp"
#include "browser_provider/page_operations/screenshot/page_screenshot.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Result = std::expected<BrowserProgramJSONValue, Failure>;

// The reader's work on the target's connection, once the arguments are decoded.
template <class Read>
Result onTargetPages(const BrowserOwnedCall& call, const BrowserPageTarget& target, Read&& read) {
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation(std::string(call.method) +
                                                                             " invocation context missing"));
  return withTargetPages(call.connections, target,
                         [&](PageSessionConnection& pages) -> Result { return read(pages, *call.invocation); });
}

// No approval and no file pick: the executor alone.
PageActionEntry readOnlyEntry(PageActionExecutor execute) {
  PageActionEntry entry;
  entry.execute = std::move(execute);
  return entry;
}

}  // namespace

void addReadOnlyPageActions(PageActionEntries& entries, const PageActionServices& services) {
  const auto clock = services.clock;
  entries.add("browser.page.inspect", readOnlyEntry([clock](const BrowserOwnedCall& call) -> Result {
                auto arguments = decodePageInspectArguments(call.arguments);
                if (!arguments) return std::unexpected(std::move(arguments.error()));
                return onTargetPages(call, arguments->target, [&](auto& pages, auto& invocation) {
                  return inspectPage(pages, *clock, arguments->target, arguments->disableDiffing, invocation);
                });
              }));
  entries.add("browser.page.visibleText", readOnlyEntry([clock](const BrowserOwnedCall& call) -> Result {
                auto target = decodeTargetOnlyArguments(call.arguments, "page.visibleText");
                if (!target) return std::unexpected(std::move(target.error()));
                return onTargetPages(call, *target, [&](auto& pages, auto& invocation) {
                  return readVisibleText(pages, *clock, *target, invocation);
                });
              }));
  entries.add("browser.page.screenshot", readOnlyEntry([clock](const BrowserOwnedCall& call) -> Result {
                auto target = decodeTargetOnlyArguments(call.arguments, "page.screenshot");
                if (!target) return std::unexpected(std::move(target.error()));
                return onTargetPages(call, *target, [&](auto& pages, auto& invocation) {
                  return captureScreenshot(pages, *clock, *target, invocation);
                });
              }));
  entries.add("browser.page.waitFor", readOnlyEntry([clock](const BrowserOwnedCall& call) -> Result {
                auto request = decodeWaitForArguments(call.arguments);
                if (!request) return std::unexpected(std::move(request.error()));
                return onTargetPages(call, request->target, [&](auto& pages, auto& invocation) {
                  return waitForPageCondition(pages, *clock, request->target, request->condition,
                                              request->timeoutMilliseconds, invocation);
                });
              }));
}

}  // namespace browser_provider
