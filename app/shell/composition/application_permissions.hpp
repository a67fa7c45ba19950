#pragma once
// The application's two permissions on this desktop, in one place for the home window, the settings,
// the status item and the turns' capture prompts: the one reading of the accessibility bus and of the
// display's capture, the permission state they share, both requests, and the guide that shows beside
// the settings application's window while a requested permission is still not granted.
//
// The reading and the requests work from construction. The guide needs the desktop: `start` opens the
// display and the accessibility client on the blocking executor (both wait on their servers), then
// composes the guide on the main context; until then, and when that fails (logged once), requests open
// the settings without a guide, and capture reads as not possible.
//
// GTK main context only. The windows that hold the state or the reading go before this object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/home/gates/home_permission_store.hpp"
#include "app/home/gates/system_permission_probe.hpp"
#include "app/home_settings/permission_guide/application/system_permission_guide_application.hpp"
#include "app/home_settings/permission_guide/application/system_permission_requests.hpp"
#include "app/home_settings/system_permissions/macos_system_permission_provider.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"
#include "platform/desktop/permissions/settings_application.hpp"
#include "platform/desktop/screen_capture_access.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {

class ApplicationPermissions final : public SystemPermissionProbe,
                                     public std::enable_shared_from_this<ApplicationPermissions> {
  struct ConstructionToken {};

 public:
  // The user-defaults key naming the settings application by its desktop-file id, and the one used
  // without it: the desktop's accessibility settings.
  static constexpr const char* kSettingsApplicationKey = "PermissionSettingsApplication";
  static constexpr const char* kDefaultSettingsApplication = "gnome-universal-access-panel.desktop";

  struct Options {
    boost::asio::any_io_executor mainExecutor = {};  // the GTK main context's
    // The display the guide and capture read; an empty display name: neither exists.
    platform::X11DesktopOptions desktop = {};
    std::string sessionBusAddress = {};  // empty: this session's
    // The bus whose launcher says whether accessibility is on; empty: the session bus above.
    std::string accessibilityStatusBusAddress = {};
    std::optional<std::string> settingsDesktopFileID = {};
    std::vector<std::string> settingsLaunchEnvironment;  // "NAME=value" for the settings program
    std::string applicationURI = {};  // the application's own file, which the guide offers to drag
    // The language and direction the guide follows, where that model runs, and the texts' language.
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation = {};
    boost::asio::any_io_executor settingsExecutor = {};
    std::function<WayfernLanguage()> language = {};
    foundation::Clock* clock = nullptr;              // required; outlives this object
    foundation::BlockingExecutor* blocking = nullptr;  // required; outlives this object
    SystemPermissionRequests::EventLog logEvent = {};     // the analytics pipeline when none
    std::function<void(const std::string&)> log;     // why the guide is unavailable
  };

  static std::shared_ptr<ApplicationPermissions> create(Options options);
  ApplicationPermissions(ConstructionToken, Options options);
  ~ApplicationPermissions() override;
  ApplicationPermissions(const ApplicationPermissions&) = delete;
  ApplicationPermissions& operator=(const ApplicationPermissions&) = delete;

  // Opens the desktop and composes the guide over it; once.
  void start();
  // True once `start` composed what it could (the guide, or its failure).
  bool isStarted() const { return started_; }

  SystemPermissionSnapshot read() override;
  HomePermissionStore& model() { return store_; }
  platform::AccessibilityBusStatus& accessibilityBus() { return bus_; }
  void promptForAccessibilityTrust();
  void promptForScreenCaptureAccess();
  // None before the start, and when it could not be composed.
  const std::shared_ptr<SystemPermissionGuideApplication>& guide() const { return guide_; }
  // The application is terminating: a guide shown or being prepared ends now, not with the process.
  void endGuide();

 private:
  struct Desktop;
  struct Opened;
  // Capture is read on the display once it is open; before, or without one, it is not possible.
  struct DisplayScreenCapture final : platform::ScreenCaptureAccess {
    std::unique_ptr<platform::ScreenCaptureAccess> opened;
    bool preflight() override { return opened && opened->preflight(); }
  };

  static boost::asio::awaitable<void> open(std::weak_ptr<ApplicationPermissions> weak, Options options);
  void composeGuide(Opened opened);
  void composeRequests();
  void guideUnavailable(const std::string& reason);

  Options options_;
  platform::AccessibilityBusStatus bus_;
  DisplayScreenCapture capture_;
  platform::SettingsApplication settings_;
  MacOSSystemPermissionProvider provider_;
  HomePermissionStore store_;
  std::unique_ptr<Desktop> desktop_;  // what the guide reads; goes after it
  std::shared_ptr<SystemPermissionGuideApplication> guide_;
  std::optional<SystemPermissionRequests> requests_;
  std::uint64_t busObserver_ = 0;
  std::uint64_t stateObserver_ = 0;
  bool startRequested_ = false;
  bool started_ = false;
};

}  // namespace wayfern
