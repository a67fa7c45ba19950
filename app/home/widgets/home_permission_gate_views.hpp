#pragma once
// The modal permission gates drawn over the whole home window: the shared system permission gate (icon,
// purpose, the application's icon to drag, an optional note, the failure text, Cancel and Authorize),
// its Accessibility and Screen Recording configurations, and the Accessibility success face that
// recommends Screen Recording. They call only their actions; Escape is the cancel action, Return the
// default one; a click on the dimmed backdrop does nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/shared_values/system_permission.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct HomeSystemPermissionGate {
  std::string systemImage;
  bool usesScreenCaptureIcon = false;
  std::string title;
  std::string purpose;
  std::string dragTitle;
  std::string dragDetail;
  std::string dragAccessibilityLabel;
  std::string openSettingsFailure;
  // The application's icon to drag (an ApplicationIconDragView's widget that the caller keeps); the gate
  // takes it out of any gate it was in.
  GtkWidget* applicationIcon = nullptr;
  std::optional<SystemPermissionRequestFailure> requestFailure;
  std::optional<std::string> postAuthorizationNote;
  std::function<void()> cancel;
  std::function<void()> authorize;
};

// The keys are resolved in `language`; `systemImage` and the fields above name keys, not texts.
GtkWidget* makeHomeSystemPermissionGate(const HomeSystemPermissionGate& gate, WayfernLanguage language);

struct HomeAccessibilityPermissionGate {
  GtkWidget* applicationIcon = nullptr;  // as in HomeSystemPermissionGate
  std::optional<SystemPermissionRequestFailure> requestFailure;
  bool isGranted = false;
  // Screen Recording is allowed already: the success face says so instead of asking for it.
  bool screenCaptureGranted = false;
  std::function<void()> cancel;
  std::function<void()> authorize;
  std::function<void()> continueWithoutScreenCapture;
  std::function<void()> requestScreenCapture;
  std::function<void()> finish;
};

// The system gate with the Accessibility texts while trust is missing, the success face once granted.
GtkWidget* makeHomeAccessibilityPermissionGate(const HomeAccessibilityPermissionGate& gate, WayfernLanguage language);
GtkWidget* makeHomeAccessibilityPermissionSuccess(const HomeAccessibilityPermissionGate& gate, WayfernLanguage language);

struct HomeScreenCapturePermissionGate {
  GtkWidget* applicationIcon = nullptr;  // as in HomeSystemPermissionGate
  std::optional<SystemPermissionRequestFailure> requestFailure;
  std::function<void()> cancel;
  std::function<void()> authorize;
};

// Always with the restart note and the drawn screen-recording icon.
GtkWidget* makeHomeScreenCapturePermissionGate(const HomeScreenCapturePermissionGate& gate, WayfernLanguage language);

}  // namespace wayfern
