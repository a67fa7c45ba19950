#pragma once
// For tests: the documents site and the video site of the exports, served over HTTPS with the test
// authority's certificate by one loopback server from the committed export_* fixture files:
//   /<kind>/d/<id>/edit            the document page of that kind (export_document.html, export_spreadsheet.html)
//   /<kind>/d/<id>/export?format=  the fixture file of the kind and format; id "largest": 45 MiB of "x", the
//                                  most an export takes; id "oversized": one byte more
//   /watch?v=...                   the watch page of a fake player (export_watch.html); with "silent=yes" its
//                                  video has no captions, so the player never requests a track
//   /captions/track?...            the json3 caption track (export_captions.json)
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/export/sites/browser_export_sites.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace browser_provider::testing {

inline constexpr std::string_view kExportDocumentsHost = "docs.site-a.test";
inline constexpr std::string_view kExportVideoHost = "video.site-b.test";
inline constexpr std::size_t kOversizedExportBytes = 45 * 1024 * 1024 + 1;

class ExportFixtureSite {
 public:
  explicit ExportFixtureSite(std::filesystem::path pages);

  // The sites as the exports see them: the fixture hosts on this server's port.
  BrowserExportSites sites() const;
  // "https://<host>:<port><path>".
  std::string url(std::string_view host, std::string_view path) const;
  // The targets (path and query) requested so far, in order.
  std::vector<std::string> requestedTargets() const;

 private:
  std::filesystem::path pages_;
  std::string oversized_;
  std::unique_ptr<stand_ins::LoopbackHttpsServer> server_;
};

}  // namespace browser_provider::testing
