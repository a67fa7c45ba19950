#pragma once
// PermissionGuidePanels: makes each guide presentation's panel on the desktop, the guide view of the
// requested permission in the environment's appearance and language, hosted by a panel presenter.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "app/home_settings/permission_guide/application/permission_guide_panel_making.hpp"
#include "app/home_settings/permission_guide/view/system_permission_guide_view.hpp"

namespace wayfern {

struct PermissionGuidePanelEnvironment {
  boost::asio::any_io_executor settingsExecutor;  // where the settings presentation model runs
  std::function<PermissionGuideViewAppearance()> appearance;
  std::function<std::string(std::string_view key)> text;  // in the application's current language
  std::function<GtkWidget*()> makeUpArrow;
  std::function<double()> topLeftReferenceMaxY;  // the primary display's maximum y
};

class PermissionGuidePanels final : public PermissionGuidePanelMaking {
 public:
  explicit PermissionGuidePanels(PermissionGuidePanelEnvironment environment) : environment_(std::move(environment)) {}

  // Without a settings presentation model the view keeps the system's language and direction.
  std::shared_ptr<PermissionGuidePresenting> makePanel(PermissionGuidePanelRequest request) override;

 private:
  PermissionGuidePanelEnvironment environment_;
};

}  // namespace wayfern
