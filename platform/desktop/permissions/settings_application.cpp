#include "platform/desktop/permissions/settings_application.hpp"

#include <gio/gdesktopappinfo.h>

#include <memory>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kDesktopEntrySuffix = ".desktop";

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

std::unique_ptr<GDesktopAppInfo, ObjectRelease> installedEntry(const std::optional<std::string>& desktopFileID) {
  if (!desktopFileID || desktopFileID->empty()) return nullptr;
  return std::unique_ptr<GDesktopAppInfo, ObjectRelease>(g_desktop_app_info_new(desktopFileID->c_str()));
}

void recordProcessID(GAppLaunchContext*, GAppInfo*, GVariant* platformData, gpointer data) {
  gint32 processID = 0;
  if (g_variant_lookup(platformData, "pid", "i", &processID)) {
    static_cast<SettingsApplicationLaunch*>(data)->processID = processID;
  }
}

}  // namespace

SettingsApplication::SettingsApplication(std::optional<std::string> desktopFileID,
                                         std::vector<std::string> launchEnvironment)
    : desktopFileID_(std::move(desktopFileID)), launchEnvironment_(std::move(launchEnvironment)) {
  if (desktopFileID_) {
    bundleIdentifier_ = *desktopFileID_;
    if (bundleIdentifier_.ends_with(kDesktopEntrySuffix)) {
      bundleIdentifier_.resize(bundleIdentifier_.size() - kDesktopEntrySuffix.size());
    }
  }
}

std::expected<SettingsApplicationLaunch, SettingsApplicationOpenFailure> SettingsApplication::open() const {
  const auto entry = installedEntry(desktopFileID_);
  if (!entry) return std::unexpected(SettingsApplicationOpenFailure::unavailable);
  std::unique_ptr<GAppLaunchContext, ObjectRelease> context(g_app_launch_context_new());
  for (const auto& assignment : launchEnvironment_) {
    const auto equals = assignment.find('=');
    if (equals == std::string::npos) continue;
    g_app_launch_context_setenv(context.get(), assignment.substr(0, equals).c_str(),
                                assignment.substr(equals + 1).c_str());
  }
  SettingsApplicationLaunch launch;
  g_signal_connect(context.get(), "launched", G_CALLBACK(recordProcessID), &launch);
  GError* error = nullptr;
  const bool launched = g_app_info_launch(G_APP_INFO(entry.get()), nullptr, context.get(), &error);
  g_signal_handlers_disconnect_by_data(context.get(), &launch);
  if (!launched) {
    if (error) g_error_free(error);
    return std::unexpected(SettingsApplicationOpenFailure::rejected);
  }
  return launch;
}

bool SettingsApplication::ownsWindowNaming(const std::optional<std::string>& applicationID,
                                           const std::optional<std::string>& windowClass) const {
  if (bundleIdentifier_.empty()) return false;
  if (applicationID) return *applicationID == bundleIdentifier_;
  if (!windowClass) return false;
  const auto entry = installedEntry(desktopFileID_);
  if (!entry) return false;
  const char* startupClass = g_desktop_app_info_get_startup_wm_class(entry.get());
  return startupClass != nullptr && *windowClass == startupClass;
}

}  // namespace platform
