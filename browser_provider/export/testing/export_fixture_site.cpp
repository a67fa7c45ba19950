#include "browser_provider/export/testing/export_fixture_site.hpp"

#include <fstream>
#include <sstream>

#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace browser_provider::testing {

namespace {

using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

StandInResponse notFound() { return {404, {{"Content-Type", "text/plain"}}, "not found\n"}; }

}  // namespace

ExportFixtureSite::ExportFixtureSite(std::filesystem::path pages)
    : pages_(std::move(pages)), oversized_(kOversizedExportBytes, 'x') {
  server_ = std::make_unique<stand_ins::LoopbackHttpsServer>(
      stand_ins::testServerIdentity(), [this](const StandInRequest& request) -> StandInResponse {
        const std::string_view target = request.target;
        const auto query = target.find('?');
        const auto path = target.substr(0, query);
        const auto parameters = query == std::string_view::npos ? std::string_view() : target.substr(query + 1);
        const auto file = [&](const char* name, const char* type) {
          const auto found = pages_ / name;
          if (!std::filesystem::is_regular_file(found)) return notFound();
          return StandInResponse{200, {{"Content-Type", type}}, fileText(found)};
        };
        const bool document = path.starts_with("/document/d/");
        const bool spreadsheet = path.starts_with("/spreadsheets/d/");
        if ((document || spreadsheet) && path.ends_with("/edit")) {
          return file(document ? "export_document.html" : "export_spreadsheet.html", "text/html; charset=utf-8");
        }
        if ((document || spreadsheet) && path.ends_with("/export")) {
          if (path.find("/d/oversized/") != std::string_view::npos) {
            return StandInResponse{200, {{"Content-Type", "application/pdf"}}, oversized_};
          }
          if (path.find("/d/largest/") != std::string_view::npos) {
            return StandInResponse{200, {{"Content-Type", "application/pdf"}}, oversized_.substr(1)};
          }
          if (parameters.starts_with("format=pdf")) return file("export_document.pdf", "application/pdf");
          if (parameters.starts_with("format=md")) return file("export_document.md", "text/markdown");
          if (parameters.starts_with("format=csv")) return file("export_spreadsheet.csv", "text/csv");
          return notFound();
        }
        if (path == "/watch") return file("export_watch.html", "text/html; charset=utf-8");
        if (path == "/captions/track") return file("export_captions.json", "application/json; charset=utf-8");
        return notFound();
      });
}

BrowserExportSites ExportFixtureSite::sites() const {
  return BrowserExportSites{{std::string(kExportDocumentsHost), server_->port()},
                            "Fixture",
                            {std::string(kExportVideoHost), server_->port()},
                            "fixture-player",
                            "#fixture-player-fallback",
                            "/captions/track"};
}

std::string ExportFixtureSite::url(std::string_view host, std::string_view path) const {
  return "https://" + std::string(host) + ":" + std::to_string(server_->port()) + std::string(path);
}

std::vector<std::string> ExportFixtureSite::requestedTargets() const {
  std::vector<std::string> targets;
  for (const auto& request : server_->requests()) targets.push_back(request.target);
  return targets;
}

}  // namespace browser_provider::testing
