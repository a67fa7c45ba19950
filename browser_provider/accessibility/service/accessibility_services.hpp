#pragma once
// What the accessibility calls share: the clock every deadline reads, the service's two stores (one each
// for the life of the provider) and the reader of a tab's canonical capture.
#include <chrono>
#include <memory>

#include "browser_provider/accessibility/capture/canonical_capture_reader.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The deadline of every page session an accessibility call opens.
inline constexpr std::chrono::seconds kAXPageSessionDeadline{25};

struct AccessibilityServices {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<BrowserAXRevisionStore> axRevisions = std::make_shared<BrowserAXRevisionStore>();
  std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions =
      std::make_shared<BrowserAXCanonicalRevisionStore>();
  CorvaneZurireviAXCanonicalCaptureReader canonicalCaptureReader = CorvaneZurireviAXCanonicalCaptureReader();
};

}  // namespace browser_provider
