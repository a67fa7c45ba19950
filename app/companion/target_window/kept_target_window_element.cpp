#include "app/companion/target_window/kept_target_window_element.hpp"

#include <utility>

#include "app/companion/target_window/desktop_announcement_wait.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"

namespace wayfern {

KeptTargetWindowElement::KeptTargetWindowElement() = default;
KeptTargetWindowElement::~KeptTargetWindowElement() = default;

std::expected<platform::AccessibilityElement, AccessibilityObservationFailure> KeptTargetWindowElement::provenElement(
    platform::AccessibilityClient& client, WindowIdentity identity, platform::WindowEventMonitor* events) {
  const auto proven = [&](const platform::AccessibilityElement& element) {
    return verifyElementIdentity(AXWindowIdentityReader(client), AXWindowIDReader(client), element, identity);
  };
  std::optional<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    if (kept_ && kept_->identity == identity) kept = kept_;
  }
  if (kept && proven(kept->element)) return kept->element;

  auto located = AXWindowElementLocator(client).locateWindowElement(identity);
  if (located) {
    if (auto same = proven(*located); !same) located = std::unexpected(std::move(same).error());
  }
  // A listener made while the lock is not held: the desktop may block to apply it.
  std::shared_ptr<DesktopAnnouncementWait> listening;
  if (located && events != nullptr) {
    listening = kept && kept->listening ? kept->listening : std::make_shared<DesktopAnnouncementWait>(*events, identity.windowID);
  }
  std::shared_ptr<DesktopAnnouncementWait> dropped;
  {
    std::lock_guard lock(mutex_);
    if (kept_) dropped = std::move(kept_->listening);
    kept_.reset();
    if (located) kept_ = Kept{identity, *located, std::move(listening)};
  }
  return located;
}

}  // namespace wayfern
