#include "browser_provider/export/transcript/transcript_capture.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>

#include "browser_provider/export/transcript/transcript_export_script.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;

bool isVideoIDCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isOnSite(const boost::urls::url_view& url, const BrowserExportSite& site) {
  std::string host(url.encoded_host());
  std::ranges::transform(host, host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool portMatches = site.port ? url.has_port() && url.port_number() == *site.port : !url.has_port();
  return !site.host.empty() && host == site.host && portMatches;
}

std::optional<std::string> jsonString(std::string_view text) { return encodedData(Json(std::string(text))); }

}  // namespace

BrowserProgramFailure transcriptExportFailure(std::string_view message) {
  return BrowserProgramFailure::pageSnapshotInvalid(std::string(kTranscriptExportComponent), std::string(message));
}

std::expected<std::string, BrowserProgramFailure> watchPageVideoID(std::string_view url,
                                                                   const BrowserExportSites& sites) {
  const auto unsupported = std::unexpected(transcriptExportFailure("Tab is not a supported YouTube watch page"));
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return unsupported;
  std::string scheme(parsed->scheme());
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "https" || !(isOnSite(*parsed, sites.video) || isOnSite(*parsed, sites.videoWWW())) ||
      parsed->encoded_path() != "/watch") {
    return unsupported;
  }
  for (const auto& item : parsed->params()) {
    if (item.key != "v") continue;
    if (!item.has_value || item.value.size() != 11 || !std::ranges::all_of(item.value, isVideoIDCharacter)) {
      return unsupported;
    }
    return std::string(item.value);
  }
  return unsupported;
}

std::expected<std::string, BrowserProgramFailure> transcriptExportExpression(std::string_view videoID,
                                                                             const BrowserExportSites& sites) {
  const auto id = jsonString(videoID);
  if (!id || !foundation::text::isValidUTF8(*id)) {
    return std::unexpected(transcriptExportFailure("YouTube video ID serialization failed"));
  }
  const auto player = jsonString(sites.videoPlayerElement);
  const auto fallback = jsonString(sites.videoPlayerFallback);
  const auto host = jsonString(sites.videoWWW().authority());
  const auto path = jsonString(sites.videoCaptionPath);
  if (!player || !fallback || !host || !path) {
    return std::unexpected(transcriptExportFailure("YouTube video ID serialization failed"));
  }
  return std::string(transcriptExportScript()) + "({videoId: " + *id +
         ", observationMs: " + std::to_string(kTranscriptObservationTime.count()) +
         ", fetchMs: " + std::to_string(kTranscriptFetchTime.count()) +
         ", maximumBytes: " + std::to_string(kTranscriptBodyMaximumBytes) + ", playerElement: " + *player +
         ", playerFallback: " + *fallback + ", captionHost: " + *host + ", captionPath: " + *path + "})";
}

std::expected<std::optional<std::string>, BrowserProgramFailure> optionalCaptionField(const Json& value,
                                                                                     std::string_view fieldName) {
  if (value.isNull()) return std::optional<std::string>();
  const auto* text = value.ifString();
  if (text == nullptr || foundation::text::utf16Length(*text) > kCaptionFieldMaximumUnits) {
    return std::unexpected(transcriptExportFailure("YouTube transcript " + std::string(fieldName) + " invalid"));
  }
  return std::optional(*text);
}

std::expected<TranscriptCapture, BrowserProgramFailure> parseTranscriptResult(const Json& response,
                                                                              const BrowserExportSites& sites) {
  const auto none = std::unexpected(transcriptExportFailure(kNoTranscript));
  const auto* result = response.ifObject() != nullptr ? response.find("result") : nullptr;
  const auto* type = result != nullptr ? result->findString("type") : nullptr;
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const auto* members = value != nullptr ? value->ifObject() : nullptr;
  if (result == nullptr || response.find("exceptionDetails") != nullptr || type == nullptr || *type != "object" ||
      members == nullptr || members->size() != 4) {
    return none;
  }
  const auto* body = value->findString("body");
  const auto* kind = value->find("captionKind");
  const auto* language = value->find("captionLanguage");
  const auto* pageURL = value->findString("pageUrl");
  if (body == nullptr || body->size() > kTranscriptBodyMaximumBytes || kind == nullptr || language == nullptr ||
      pageURL == nullptr) {
    return none;
  }
  auto captionKind = optionalCaptionField(*kind, "caption kind");
  if (!captionKind) return std::unexpected(std::move(captionKind.error()));
  auto captionLanguage = optionalCaptionField(*language, "caption language");
  if (!captionLanguage) return std::unexpected(std::move(captionLanguage.error()));
  auto videoID = watchPageVideoID(*pageURL, sites);
  if (!videoID) return std::unexpected(std::move(videoID.error()));
  return TranscriptCapture{*body, std::move(*captionKind), std::move(*captionLanguage), std::move(*videoID)};
}

}  // namespace browser_provider
