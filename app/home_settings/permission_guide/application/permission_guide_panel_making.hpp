#pragma once
// Makes the panel of one guide presentation: the presenter of `surfaceID` hosting the guide view of the
// requested permission, which follows the application's language and whose close button calls
// `dismiss`. Nothing is shown before the presenter's first directive. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"
#include "app/home_settings/permission_guide_request/system_permission_guide_kind.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

namespace wayfern {

struct PermissionGuidePanelRequest {
  SurfaceID surfaceID;
  SystemPermissionGuideKind permission = SystemPermissionGuideKind::accessibility;
  std::string applicationURI;  // the application's own desktop entry, as the row drags it
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
  std::function<void()> dismiss;
};

class PermissionGuidePanelMaking {
 public:
  virtual ~PermissionGuidePanelMaking() = default;
  virtual std::shared_ptr<PermissionGuidePresenting> makePanel(PermissionGuidePanelRequest request) = 0;
};

}  // namespace wayfern
