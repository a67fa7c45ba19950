#pragma once
// What the browser side reads of the desktop: the display, the accessibility client and the retained window
// observations the companions open once the application has launched (one connection each, shared, not
// one per use). It exists from the composition on, so that the store opener's exact-window route, the turn
// source's Chrome window mapping and the retained window metadata reader can be handed out before the
// desktop is open; until it is (or when it never opens) each answers as it does without a desktop.
#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "app/conversation/desktop_services/store_page/store_opener_desktop.hpp"
#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"
#include "foundation/concurrency/clock.hpp"

namespace foundation {
class BlockingExecutor;
}
namespace platform {
class AccessibilityClient;
class WindowActivation;
class WindowInventoryQueries;
class WindowListQueries;
class WorkspaceEvents;
}  // namespace platform

namespace wayfern {

class AXWindowObservationSource;
class ChromeWindowMapping;

class BrowserSideDesktop {
 public:
  // How long a retained metadata read may take.
  static constexpr std::chrono::seconds kRetainedMetadataBudget{1};

  // `main` is the GLib main context's executor, where the observations answer; `clock` and `blocking`
  // outlive this object and everything it hands out.
  BrowserSideDesktop(boost::asio::any_io_executor main, foundation::Clock& clock,
                     foundation::BlockingExecutor& blocking);

  // What the companions opened: the window server's sides of their desktop, its accessibility client and
  // the window observations' accessibility source, which may be none (the companions' observation factory
  // was refused: the retained metadata then stays unavailable).
  struct Opened {
    std::shared_ptr<platform::WindowListQueries> windowList;
    std::shared_ptr<platform::WindowInventoryQueries> inventory;
    std::shared_ptr<platform::WorkspaceEvents> workspace;
    std::shared_ptr<platform::WindowActivation> activation;
    std::shared_ptr<platform::AccessibilityClient> accessibility;
    std::shared_ptr<AXWindowObservationSource> observations;
  };

  // Main context, once the companions' desktop is open; a desktop missing any side is ignored.
  void open(Opened opened);

  // Any thread, at each call: the store opener's desktop as it is then; none before `open`.
  StoreOpenerDesktopSource storeOpenerDesktopSource() const;
  // The one mapping, over the desktop once it is open.
  std::shared_ptr<const ChromeWindowMapping> chromeWindowMapping() const;
  // A reader over the companions' retained observations once they exist; before, a read fails with
  // "retainedObservationSourceUnavailable" and nothing counts as retained.
  MacOSRetainedAXWindowMetadataReader retainedWindowMetadataReader() const;

 private:
  // What `open` was given, shared by everything handed out, which may outlive this object.
  struct State;

  const boost::asio::any_io_executor main_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  const std::shared_ptr<ChromeWindowMapping> mapping_;
  const std::shared_ptr<State> state_;
};

}  // namespace wayfern
