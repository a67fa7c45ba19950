#include "app/conversation/desktop_services/store_page/exact_source_chrome_route.hpp"

#include <algorithm>
#include <boost/system/system_error.hpp>
#include <chrono>

#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"
#include "app/conversation/desktop_services/store_page/source_window_checks.hpp"
#include "app/conversation/desktop_services/store_page/store_open_gate.hpp"
#include "app/conversation/desktop_services/store_page/store_tab_opening.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using Failure = ConversationBrowserStoreOpenFailure;

constexpr auto kFocusBudget = 1s;
constexpr auto kFocusPollInterval = 20ms;
constexpr auto kDocumentPollInterval = 50ms;

std::unexpected<SetupFailure> storeOpenFailed(Failure::Case kind, std::optional<std::int32_t> code = std::nullopt) {
  return std::unexpected(storeOpenSetupFailure({kind, code}));
}

// Steps 8 to 10, and again in 12: Chrome's front window is the source window, focused, and the element's
// frame lies within the tolerance of the front window's.
StoreOpenRead<ChromeFrontWindow> mapFrontWindow(const StoreOpenerDesktop& desktop,
                                                const platform::AccessibilityElement& window, WindowIdentity identity) {
  auto front = readFrontWindow(desktop, identity.processID);
  if (!front) return front;
  const auto focused = isTargetWindowFocused(desktop, window, identity);
  if (!focused) return std::unexpected(focused.error());
  if (!*focused) return std::unexpected(Failure{Failure::Case::targetActivationFailed, std::nullopt});
  const auto frame = readTargetWindowFrame(desktop, window, identity);
  if (!frame) return std::unexpected(frame.error());
  // The window server names windows as the element does, so the front window must be the source itself.
  if (front->windowID != identity.windowID ||
      largestFrameDifference(*frame, front->frame) > kStoreWindowGeometryTolerance) {
    return std::unexpected(Failure{Failure::Case::targetWindowMappingFailed, std::nullopt});
  }
  return front;
}

// Step 12: the window is still the source's, focused, and where the front window was.
StoreOpenStep recheckSourceWindow(const StoreOpenerDesktop& desktop, const ConversationBrowserStoreOpenSource& source,
                                  const platform::AccessibilityElement& window, WindowIdentity identity,
                                  const ChromeFrontWindow& front) {
  if (auto valid = validateSourceWindow(desktop, source); !valid) return valid;
  const auto focused = isTargetWindowFocused(desktop, window, identity);
  if (!focused) return std::unexpected(focused.error());
  if (!*focused) return std::unexpected(Failure{Failure::Case::targetActivationFailed, std::nullopt});
  const auto frame = readTargetWindowFrame(desktop, window, identity);
  if (!frame) return std::unexpected(frame.error());
  if (largestFrameDifference(*frame, front.frame) > kStoreWindowGeometryTolerance) {
    return std::unexpected(Failure{Failure::Case::targetWindowMappingFailed, std::nullopt});
  }
  return {};
}

// Steps 14 and 15: the window shows the store page within the time limit (polled), and its element
// still stands for the source.
boost::asio::awaitable<BrowserSetupResult> awaitStoreDocument(const ExactSourceChromeRoute& route,
                                                              const platform::AccessibilityElement& window,
                                                              WindowIdentity identity,
                                                              const ConversationBrowserStoreOpenContext& context) {
  const StoreOpenerDesktop& desktop = *route.desktop;
  foundation::Clock& clock = *route.clock;
  const auto limit = std::min(clock.continuousNow() + kStoreTabTimeLimit, context.deadline);
  for (;;) {
    auto reading = desktop.blocking.run([&desktop, window, identity, page = route.storePage] {
      const auto document = readWindowDocument(desktop.accessibility, window);
      return document && storeURLMatches(*document, page) && elementStandsFor(desktop, window, identity);
    });
    if (co_await std::move(reading)) co_return BrowserSetupResult{};
    if (clock.continuousNow() >= limit) co_return storeOpenFailed(Failure::Case::storeOpenOutcomeUnknown, 0);
    co_await clock.sleepUntilContinuous(std::min(clock.continuousNow() + kDocumentPollInterval, limit));
  }
}

boost::asio::awaitable<BrowserSetupResult> runExactSourceChrome(const ExactSourceChromeRoute& route,
                                                                const ConversationBrowserStoreOpenSource& source,
                                                                const ConversationBrowserStoreOpenContext& context) {
  const StoreOpenerDesktop& desktop = *route.desktop;
  foundation::Clock& clock = *route.clock;
  const WindowIdentity identity{source.windowID, source.processID};

  auto validating = desktop.blocking.run([&desktop, source] { return validateSourceWindow(desktop, source); });
  if (auto valid = co_await std::move(validating); !valid)
    co_return std::unexpected(storeOpenSetupFailure(valid.error()));
  auto verifying = desktop.blocking.run([identities = route.identities, source] {
    return verifySourceChromeProcess(identities, source.processID, source.bundleIdentifier);
  });
  const auto chrome = co_await std::move(verifying);
  if (!chrome) co_return std::unexpected(storeOpenSetupFailure(chrome.error()));
  auto locating = desktop.blocking.run([&desktop, identity] { return locateSourceWindowElement(desktop, identity); });
  const auto window = co_await std::move(locating);
  if (!window) co_return std::unexpected(storeOpenSetupFailure(window.error()));

  if (auto stopped = co_await passStoreOpenGate(clock, context)) co_return std::unexpected(*stopped);
  auto activating = desktop.blocking.run(
      [&desktop, element = *window, identity] { return activateTargetWindow(desktop, element, identity); });
  if (auto activated = co_await std::move(activating); !activated) {
    co_return std::unexpected(storeOpenSetupFailure(activated.error()));
  }
  const StoreTargetActivationProbe focused = [&desktop, element = *window,
                                              identity]() -> boost::asio::awaitable<std::expected<bool, Failure>> {
    auto probing = desktop.blocking.run(
        [&desktop, element, identity] { return isTargetWindowFocused(desktop, element, identity); });
    co_return co_await std::move(probing);
  };
  if (auto waited = co_await waitForStoreTargetActivation(clock, context, kFocusBudget, kFocusPollInterval, focused);
      !waited) {
    co_return waited;
  }

  if (auto stopped = co_await passStoreOpenGate(clock, context)) co_return std::unexpected(*stopped);
  auto mapping = desktop.blocking.run(
      [&desktop, element = *window, identity] { return mapFrontWindow(desktop, element, identity); });
  const auto front = co_await std::move(mapping);
  if (!front) co_return std::unexpected(storeOpenSetupFailure(front.error()));

  if (auto stopped = co_await passStoreOpenGate(clock, context)) co_return std::unexpected(*stopped);
  auto rechecking = desktop.blocking.run([&desktop, source, element = *window, identity, front = *front] {
    return recheckSourceWindow(desktop, source, element, identity, front);
  });
  if (auto same = co_await std::move(rechecking); !same) co_return std::unexpected(storeOpenSetupFailure(same.error()));

  auto launching = desktop.blocking.run([chrome = *chrome, processID = source.processID, page = route.storePage] {
    return launchStoreTab(chrome, processID, page);
  });
  if (auto launched = co_await std::move(launching); !launched) {
    co_return std::unexpected(storeOpenSetupFailure(launched.error()));
  }
  co_return co_await awaitStoreDocument(route, *window, identity, context);
}

}  // namespace

boost::asio::awaitable<BrowserSetupResult> openInExactSourceChrome(ExactSourceChromeRoute route,
                                                                   ConversationBrowserStoreOpenSource source,
                                                                   ConversationBrowserStoreOpenContext context) {
  try {
    co_return co_await runExactSourceChrome(route, source, context);
  } catch (const boost::system::system_error&) {
    // A sleep ended by cancellation.
  }
  co_return std::unexpected(SetupFailure::of(SetupFailure::Case::cancelled));
}

BrowserChromeInstallationEvidence resolveExactSourceChrome(const ExactSourceChromeRoute& route,
                                                           const ConversationBrowserStoreOpenSource& source) {
  BrowserChromeInstallationEvidence unknown{"unknown", "", "", "sourceWindowMetadataUnavailable", std::nullopt};
  const StoreOpenerDesktop& desktop = *route.desktop;
  const WindowIdentity identity{source.windowID, source.processID};
  auto proven = validateSourceWindow(desktop, source);
  if (proven) {
    const auto chrome = verifySourceChromeProcess(route.identities, source.processID, source.bundleIdentifier);
    if (!chrome) proven = std::unexpected(chrome.error());
  }
  if (!proven) {
    unknown.reason = proven.error().code();
    return unknown;
  }
  const auto window = locateSourceWindowElement(desktop, identity);
  if (!window) return unknown;
  const auto title = desktop.accessibility.copyAttributeValue(*window, "AXTitle");
  const auto* text = title ? title->as<std::string>() : nullptr;
  if (text == nullptr) return unknown;
  auto evidence = inspectApplicationChromeInstallation({source.bundleIdentifier, source.processID, *text});
  if (!elementStandsFor(desktop, *window, identity)) return unknown;
  return evidence;
}

}  // namespace wayfern
