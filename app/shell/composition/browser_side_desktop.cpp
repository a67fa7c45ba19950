#include "app/shell/composition/browser_side_desktop.hpp"

#include <utility>

#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/windows/accessibility_source/ax_window_observation_source.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

using Resolution = MacOSRetainedAXWindowMetadataResolution;

// The store opener's references, with what keeps them alive.
struct HeldStoreOpenerDesktop {
  BrowserSideDesktop::Opened held;
  StoreOpenerDesktop desktop;
};

}  // namespace

struct BrowserSideDesktop::State {
  std::shared_ptr<const StoreOpenerDesktop> storeOpener() const {
    const std::lock_guard lock(mutex);
    return storeOpenerDesktop;
  }
  std::optional<MacOSRetainedAXWindowMetadataReader> reader() const {
    const std::lock_guard lock(mutex);
    return retainedReader;
  }

  mutable std::mutex mutex;
  std::shared_ptr<const StoreOpenerDesktop> storeOpenerDesktop;       // guarded by mutex
  std::optional<MacOSRetainedAXWindowMetadataReader> retainedReader;  // guarded by mutex
};

BrowserSideDesktop::BrowserSideDesktop(boost::asio::any_io_executor main, foundation::Clock& clock,
                                       foundation::BlockingExecutor& blocking)
    : main_(std::move(main)),
      clock_(clock),
      blocking_(blocking),
      mapping_(std::make_shared<ChromeWindowMapping>(clock)),
      state_(std::make_shared<State>()) {}

void BrowserSideDesktop::open(Opened opened) {
  if (!opened.windowList || !opened.inventory || !opened.workspace || !opened.activation || !opened.accessibility) {
    return;
  }
  mapping_->open(opened.accessibility, opened.inventory);
  std::optional<MacOSRetainedAXWindowMetadataReader> reader;
  if (opened.observations) {
    reader = retainedMetadataReaderOver(opened.observations, main_, clock_, kRetainedMetadataBudget);
  }
  const StoreOpenerDesktop desktop{*opened.windowList, *opened.inventory,     *opened.workspace,
                                   *opened.activation, *opened.accessibility, blocking_};
  auto held = std::make_shared<const HeldStoreOpenerDesktop>(HeldStoreOpenerDesktop{std::move(opened), desktop});
  const std::lock_guard lock(state_->mutex);
  state_->storeOpenerDesktop = std::shared_ptr<const StoreOpenerDesktop>(held, &held->desktop);
  state_->retainedReader = std::move(reader);
}

StoreOpenerDesktopSource BrowserSideDesktop::storeOpenerDesktopSource() const {
  return [state = state_] { return state->storeOpener(); };
}

std::shared_ptr<const ChromeWindowMapping> BrowserSideDesktop::chromeWindowMapping() const { return mapping_; }

MacOSRetainedAXWindowMetadataReader BrowserSideDesktop::retainedWindowMetadataReader() const {
  return {.operation = [state = state_](
                           WindowIdentity identity, std::optional<foundation::Uuid> expected,
                           foundation::ContinuousClock::time_point deadline) -> boost::asio::awaitable<Resolution> {
            const auto reader = state->reader();
            if (!reader) co_return Resolution::failed(RetainedAXMetadataReason::retainedObservationSourceUnavailable);
            auto reading = reader->operation(identity, expected, deadline);
            co_return co_await std::move(reading);
          },
          .retentionCheck = [state = state_](WindowIdentity identity,
                                             foundation::Uuid registrationID) -> boost::asio::awaitable<bool> {
            const auto reader = state->reader();
            if (!reader) co_return false;
            auto checking = reader->retentionCheck(identity, registrationID);
            co_return co_await std::move(checking);
          },
          .budget = kRetainedMetadataBudget,
          .mainExecutor = main_,
          .clock = &clock_};
}

}  // namespace wayfern
