#include "browser_provider/export/sites/browser_export_sites.hpp"

namespace browser_provider {

std::string BrowserExportSite::authority() const {
  return port ? host + ":" + std::to_string(*port) : host;
}

BrowserExportSites BrowserExportSites::production() {
  return BrowserExportSites{{CT_EXPORT_DOCUMENTS_HOST, std::nullopt},
                            CT_EXPORT_DOCUMENTS_TITLE_SUFFIX,
                            {CT_EXPORT_VIDEO_HOST, std::nullopt},
                            CT_EXPORT_VIDEO_PLAYER_ELEMENT,
                            CT_EXPORT_VIDEO_PLAYER_FALLBACK,
                            CT_EXPORT_VIDEO_CAPTION_PATH};
}

}  // namespace browser_provider
