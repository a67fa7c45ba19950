#include "browser_provider/export/sites/browser_export_sites.hpp"

namespace browser_provider {

std::string BrowserExportSite::authority() const {
  return port ? host + ":" + std::to_string(*port) : host;
}

BrowserExportSites BrowserExportSites::production() {
  return BrowserExportSites{.documents = {"docs.google.com", std::nullopt},
                            .documentsTitleSuffix = "Google",
                            .video = {"youtube.com", std::nullopt},
                            .videoPlayerElement = "ytd-player",
                            .videoPlayerFallback = "#movie_player",
                            .videoCaptionPath = "/api/timedtext"};
}

}  // namespace browser_provider
