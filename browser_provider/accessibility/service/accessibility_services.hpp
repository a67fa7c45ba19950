#pragma once
// What the accessibility calls share: the clock every deadline reads, the service's two stores (one each
// for the life of the provider) and the reader of a tab's canonical capture.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include "browser_provider/accessibility/capture/browser_ax_canonical_read_result.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The deadline of every page session an accessibility call opens.
inline constexpr std::chrono::seconds kAXPageSessionDeadline{25};

// One consistent canonical capture of the target's tab, read through its own page sessions.
using BrowserAXCanonicalCaptureRead = std::function<std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure>(
    PageSessionConnection&, const foundation::Clock&, const BrowserPageTarget&)>;

struct AccessibilityServices {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<BrowserAXRevisionStore> axRevisions = std::make_shared<BrowserAXRevisionStore>();
  std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions =
      std::make_shared<BrowserAXCanonicalRevisionStore>();
  // Empty while this build has no capture reader: the stage call then answers browserMethodUnavailable.
  BrowserAXCanonicalCaptureRead readCanonicalCapture = {};
};

}  // namespace browser_provider
