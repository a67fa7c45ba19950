// The waiter's judgement of the download events: which download is the one let through, how its state
// moves, and the search that confirms a completed download before it is reported.
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/downloads/download_item_rules.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::Json;

// A change record's "state": an object of "current" (a text) and, optionally, "previous".
const std::string* currentStateOf(const Json& state) {
  const foundation::JsonObject* object = state.ifObject();
  if (object == nullptr) return nullptr;
  for (const auto& [name, value] : *object) {
    if (name != "current" && name != "previous") return nullptr;
  }
  return foundation::findString(*object, "current");
}

}  // namespace

std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure>
CorvaneZurireviBrowserDownloadWaiter::handleDownloadEvent(const CorvaneZurireviDownloadEvent& event) {
  if (event.name == CorvaneZurireviDownloadEventName::created) return handleCreatedEvent(event.payload);
  return handleChangedEvent(event.payload);
}

std::expected<BrowserDownloadItem, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::decodeItem(
    const Json& value) const {
  auto item = decodeDownloadItem(value, [this](std::string_view url) {
    return isAcceptableDownloadURL(url, seen_.downloadID, seen_.expectedDownloadURL);
  });
  if (!item) return std::unexpected(downloadFailure(Kind::downloadEventInvalid, std::string(item.error())));
  return std::move(*item);
}

std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure>
CorvaneZurireviBrowserDownloadWaiter::handleCreatedEvent(const Json& payload) {
  // A download that is not the one let through is dropped: the page may start others.
  const foundation::JsonObject* object = payload.ifObject();
  if (!seen_.expectedDownloadURL || object == nullptr || object->empty()) return std::nullopt;
  const std::string* url = foundation::findString(*object, "url");
  if (url == nullptr) return std::nullopt;
  if (seen_.downloadID) {
    const Json* id = foundation::findMember(*object, "id");
    if (id == nullptr || integerValue(*id) != *seen_.downloadID) return std::nullopt;
  }
  const std::string* finalURL = foundation::findString(*object, "finalUrl");
  if (url->size() > kDownloadURLMaximumBytes ||
      (*url != *seen_.expectedDownloadURL && (finalURL == nullptr || *finalURL != *seen_.expectedDownloadURL))) {
    return std::nullopt;
  }
  auto item = decodeItem(payload);
  if (!item) return std::unexpected(std::move(item.error()));
  seen_.downloadID = item->identifier;
  if (item->state == "interrupted") {
    return std::unexpected(downloadFailure(Kind::interrupted, "download-created-interrupted"));
  }
  if (item->state == "complete") return verifyCompletedDownload(item->identifier);
  return std::nullopt;
}

std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure>
CorvaneZurireviBrowserDownloadWaiter::handleChangedEvent(const Json& payload) {
  const foundation::JsonObject* object = payload.ifObject();
  const Json* idValue = object != nullptr && !object->empty() ? foundation::findMember(*object, "id") : nullptr;
  const auto id = idValue != nullptr ? downloadIdentity(*idValue) : std::nullopt;
  if (!id) return std::unexpected(downloadFailure(Kind::downloadEventInvalid, "downloads.onChanged-identity-invalid"));
  if (seen_.downloadID != id) return std::nullopt;
  const Json* state = foundation::findMember(*object, "state");
  if (state == nullptr) return std::nullopt;
  const std::string* current = currentStateOf(*state);
  if (current == nullptr)
    return std::unexpected(downloadFailure(Kind::downloadEventInvalid, "downloads.onChanged-state-invalid"));
  if (*current == "complete") return verifyCompletedDownload(*id);
  if (*current == "in_progress") return std::nullopt;
  if (*current == "interrupted") {
    const Json* error = foundation::findMember(*object, "error");
    const std::string* reason =
        error != nullptr && error->ifObject() != nullptr ? error->findString("current") : nullptr;
    return std::unexpected(downloadFailure(Kind::interrupted, reason != nullptr ? *reason : "download-interrupted"));
  }
  return std::unexpected(downloadFailure(Kind::downloadEventInvalid, "downloads.onChanged-state-unsupported"));
}

std::expected<BrowserDownloadItem, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::verifyCompletedDownload(
    std::int64_t downloadID) {
  auto found = channel_.extensionCall("downloads", "search",
                                      foundation::JsonArray{foundation::JsonObject{{"id", downloadID}}}, deadline_.at(),
                                      "downloads.search", nullptr, clock_->now());
  if (!found) return std::unexpected(std::move(found.error()));
  const foundation::JsonArray* items = found->ifArray();
  if (items == nullptr || items->size() != 1) {
    return std::unexpected(
        downloadFailure(Kind::completionVerificationFailed, "downloads.search-did-not-return-one-item"));
  }
  auto item = decodeItem(items->front());
  if (!item) return item;
  // Where the download ended (where it began when the browser names no end) is the response let through.
  const bool expectedURL = seen_.expectedDownloadURL && item->finalURL.value_or(item->url) == *seen_.expectedDownloadURL;
  if (item->identifier != downloadID || item->state != "complete" || !item->exists || item->filename.empty() ||
      !expectedURL) {
    return std::unexpected(
        downloadFailure(Kind::completionVerificationFailed, "downloads.search-terminal-item-mismatch"));
  }
  return item;
}

}  // namespace browser_provider
