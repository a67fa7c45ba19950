#include "browser_provider/page_waiters/downloads/download_item_rules.hpp"

#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

constexpr std::size_t kFilenameMaximumBytes = 32'768;
constexpr std::size_t kDangerMaximumBytes = 256;
constexpr std::size_t kMimeMaximumBytes = 1'024;

// A byte count: -1 (unknown) or more.
std::optional<std::int64_t> byteCount(const foundation::Json* value) {
  const auto number = value != nullptr ? integerValue(*value) : std::nullopt;
  if (!number || *number < -1) return std::nullopt;
  return number;
}

bool isDownloadState(std::string_view state) {
  return state == "in_progress" || state == "complete" || state == "interrupted";
}

}  // namespace

bool isInlineMediaDownloadURL(std::string_view url) {
  return url.starts_with("data:") && url.size() <= kDownloadURLMaximumBytes;
}

bool isAcceptableDownloadURL(std::string_view url, const std::optional<std::int64_t>& downloadID,
                             const std::optional<std::string>& expectedDownloadURL) {
  if (isWebURL(url)) return true;
  return downloadID.has_value() && expectedDownloadURL == url && isInlineMediaDownloadURL(url);
}

std::expected<BrowserDownloadItem, std::string_view> decodeDownloadItem(
    const foundation::Json& value, const std::function<bool(std::string_view)>& acceptableURL) {
  constexpr std::string_view kInvalid = "downloads.DownloadItem-invalid";
  const foundation::JsonObject* object = value.ifObject();
  if (object == nullptr || object->empty()) return std::unexpected(kInvalid);
  const auto member = [object](std::string_view name) { return foundation::findMember(*object, name); };
  const auto* idValue = member("id");
  const auto identifier = idValue != nullptr ? downloadIdentity(*idValue) : std::nullopt;
  const std::string* url = foundation::findString(*object, "url");
  const std::string* filename = boundedText(member("filename"), kFilenameMaximumBytes);
  const std::string* state = foundation::findString(*object, "state");
  const std::string* danger = boundedText(member("danger"), kDangerMaximumBytes);
  const auto totalBytes = byteCount(member("totalBytes"));
  const auto fileSize = byteCount(member("fileSize"));
  const auto* exists = member("exists");
  if (!identifier || url == nullptr || !acceptableURL(*url) || filename == nullptr || state == nullptr ||
      !isDownloadState(*state) || danger == nullptr || !totalBytes || !fileSize || exists == nullptr ||
      exists->ifBool() == nullptr) {
    return std::unexpected(kInvalid);
  }
  BrowserDownloadItem item{.identifier = *identifier,
                           .url = *url,
                           .finalURL = std::nullopt,
                           .filename = *filename,
                           .mime = std::nullopt,
                           .state = *state,
                           .danger = *danger,
                           .totalBytes = *totalBytes,
                           .fileSize = *fileSize,
                           .exists = *exists->ifBool()};
  if (const auto* finalURL = member("finalUrl")) {
    const std::string* text = finalURL->ifString();
    if (text == nullptr || !acceptableURL(*text)) return std::unexpected("downloads.DownloadItem-finalUrl-invalid");
    item.finalURL = *text;
  }
  if (const auto* mime = member("mime")) {
    const std::string* text = boundedText(mime, kMimeMaximumBytes);
    if (text == nullptr) return std::unexpected("downloads.DownloadItem-mime-invalid");
    item.mime = *text;
  }
  return item;
}

}  // namespace browser_provider
