#include "browser_provider/export/workspace/browser_workspace_document.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace browser_provider {

namespace {

using Kind = BrowserWorkspaceDocument::Kind;
using Format = BrowserGSuiteExportFormat;

constexpr std::array<std::pair<Kind, std::string_view>, 3> kKinds{{
    {Kind::document, "document"},
    {Kind::presentation, "presentation"},
    {Kind::spreadsheets, "spreadsheets"},
}};

std::string lowercasedASCII(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

std::vector<std::string_view> pathSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const auto end = std::min(path.find('/'), path.size());
    if (end > 0) segments.push_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return segments;
}

}  // namespace

BrowserProgramFailure workspaceExportFailure(std::string_view message) {
  return BrowserProgramFailure::pageSnapshotInvalid(std::string(kWorkspaceExportComponent), std::string(message));
}

std::string_view rawValue(Kind kind) {
  return std::ranges::find(kKinds, kind, &std::pair<Kind, std::string_view>::first)->second;
}

std::expected<BrowserWorkspaceDocument, BrowserProgramFailure> BrowserWorkspaceDocument::parse(
    std::string_view url, const BrowserExportSite& site) {
  const auto notADocument = std::unexpected(workspaceExportFailure("Tab is not a Google Workspace document"));
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || site.host.empty() || lowercasedASCII(parsed->scheme()) != "https" ||
      lowercasedASCII(parsed->encoded_host()) != site.host) {
    return notADocument;
  }
  const bool portMatches = site.port ? parsed->has_port() && parsed->port_number() == *site.port : !parsed->has_port();
  const auto segments = pathSegments(parsed->encoded_path());
  if (!portMatches || segments.size() < 2 || segments.back() == "pub") return notADocument;
  const auto kind = std::ranges::find(kKinds, segments.front(), &std::pair<Kind, std::string_view>::second);
  if (kind == kKinds.end()) return notADocument;
  const auto d = std::ranges::find(segments.begin() + 1, segments.end(), std::string_view("d"));
  if (d == segments.end() || d + 1 == segments.end()) return notADocument;
  return BrowserWorkspaceDocument{kind->first, std::string(*(d + 1)), std::string(url)};
}

bool BrowserWorkspaceDocument::offers(Format format) const {
  switch (kind) {
    case Kind::document:
      return format == Format::pdf || format == Format::markdown || format == Format::docx;
    case Kind::presentation:
      return format == Format::pdf || format == Format::pptx;
    case Kind::spreadsheets:
      return format == Format::pdf || format == Format::xlsx || format == Format::csv;
  }
  return false;
}

std::expected<std::string, BrowserProgramFailure> BrowserWorkspaceDocument::exportURL(
    Format format, const BrowserExportSite& site) const {
  const auto invalid = std::unexpected(workspaceExportFailure("GSuite export URL invalid"));
  const auto parsedSource = boost::urls::parse_uri(source);
  if (!parsedSource) return invalid;
  auto text = "https://" + site.authority() + "/" + std::string(rawValue(kind)) + "/d/" + documentID +
              "/export?format=" + std::string(rawValue(format));
  for (const auto& item : parsedSource->encoded_params()) {
    if (item.key.decode() != "tab") continue;
    text += "&" + std::string(item.key) + (item.has_value ? "=" + std::string(item.value) : std::string());
    break;
  }
  if (parsedSource->has_fragment()) text += "#" + std::string(parsedSource->encoded_fragment());
  const auto formed = boost::urls::parse_uri(text);
  if (!formed || formed->encoded_path() != "/" + std::string(rawValue(kind)) + "/d/" + documentID + "/export") {
    return invalid;
  }
  return std::string(formed->buffer());
}

}  // namespace browser_provider
