#include "browser_provider/service/targets/browser_call_targets.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::size_t kBrowserIdentifierMaximumCharacters = 1024;
constexpr std::size_t kNavigateURLMaximumBytes = 32'768;

BrowserProgramFailure argumentViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

// Whether the object's keys are exactly `required` plus any of `optional`.
bool hasKeys(const JsonObject& object, std::initializer_list<std::string_view> required,
             const std::set<std::string, std::less<>>& optional = {}) {
  for (const std::string_view key : required) {
    if (!object.contains(key)) return false;
  }
  return std::ranges::all_of(object, [&](const auto& member) {
    return std::ranges::find(required, member.first) != required.end() || optional.contains(member.first);
  });
}

bool isIdentifierMember(const JsonObject& object, std::string_view key) {
  const std::string* text = foundation::findString(object, key);
  return text != nullptr && isValidBrowserIdentifier(*text);
}

bool isPlainAbsoluteHTTPURL(const std::string& url) {
  if (url.empty() || url.size() > kNavigateURLMaximumBytes || !foundation::text::isValidUTF8(url) ||
      foundation::text::containsControlOrFormat(url)) {
    return false;
  }
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return false;
  const std::string scheme = foundation::text::lowercased(parsed->scheme());
  return (scheme == "http" || scheme == "https") && parsed->has_authority() && !parsed->encoded_host().empty() &&
         !parsed->has_userinfo();
}

}  // namespace

const std::string_view kNavigateURLMessage =
    "page.navigate url must be a plain absolute HTTP(S) URL string without embedded credentials; pass only the "
    "literal URL, for example https://example.com/, never Markdown [label](URL) syntax";

bool isValidBrowserIdentifier(std::string_view text) {
  return !text.empty() && text.find('\0') == std::string_view::npos && foundation::text::isValidUTF8(text) &&
         foundation::text::graphemeCount(text) <= kBrowserIdentifierMaximumCharacters;
}

std::expected<std::int64_t, BrowserProgramFailure> requirePositiveChromeIdentifier(const Json& value,
                                                                                   std::string_view key) {
  if (const std::int64_t* signedValue = value.ifInteger();
      signedValue != nullptr && *signedValue >= 1 && *signedValue <= kChromeIdentifierMaximum) {
    return *signedValue;
  }
  if (const std::uint64_t* unsignedValue = value.ifUnsignedInteger();
      unsignedValue != nullptr && *unsignedValue >= 1 &&
      *unsignedValue <= static_cast<std::uint64_t>(kChromeIdentifierMaximum)) {
    return static_cast<std::int64_t>(*unsignedValue);
  }
  return std::unexpected(argumentViolation(std::string(key) + " must be a positive Chrome identifier"));
}

std::expected<BrowserPageTarget, BrowserProgramFailure> decodePageTarget(const Json& value,
                                                                         std::string_view operation) {
  const JsonObject* object = value.ifObject();
  if (object == nullptr || !hasKeys(*object, {"browserInstanceId", "connectionId", "tabId"}) ||
      !isIdentifierMember(*object, "browserInstanceId") || !isIdentifierMember(*object, "connectionId")) {
    return std::unexpected(argumentViolation(std::string(operation) + " target arguments invalid"));
  }
  auto tabID = requirePositiveChromeIdentifier(object->at("tabId"), "tabId");
  if (!tabID) return std::unexpected(std::move(tabID.error()));
  return BrowserPageTarget{*foundation::findString(*object, "browserInstanceId"),
                           *foundation::findString(*object, "connectionId"), *tabID};
}

std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure> decodeConnectionTarget(
    const Json& arguments, const std::set<std::string, std::less<>>& furtherKeys) {
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr || !hasKeys(*object, {"browserInstanceId", "connectionId"}, furtherKeys) ||
      !isIdentifierMember(*object, "browserInstanceId") || !isIdentifierMember(*object, "connectionId")) {
    return std::unexpected(argumentViolation("browser connection target arguments invalid"));
  }
  return BrowserConnectionBrokerTarget{*foundation::findString(*object, "browserInstanceId"),
                                       *foundation::findString(*object, "connectionId")};
}

std::expected<BrowserPageNavigationRequest, BrowserProgramFailure> decodeNavigateArguments(const Json& arguments) {
  const JsonObject* object = arguments.ifObject();
  const std::string* url = object != nullptr ? foundation::findString(*object, "url") : nullptr;
  if (object == nullptr || !hasKeys(*object, {"target", "url"}) || url == nullptr || !isPlainAbsoluteHTTPURL(*url)) {
    return std::unexpected(argumentViolation(std::string(kNavigateURLMessage)));
  }
  auto target = decodePageTarget(object->at("target"), "page.navigate");
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserPageNavigationRequest{std::move(*target), *url};
}

std::expected<BrowserPageTarget, BrowserProgramFailure> decodeHistoryMoveArguments(const Json& arguments,
                                                                                   bool forward) {
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr || !hasKeys(*object, {"target"})) {
    return std::unexpected(
        argumentViolation(std::string(forward ? "browser.page.forward" : "browser.page.back") + " arguments invalid"));
  }
  return decodePageTarget(object->at("target"), forward ? "page.forward" : "page.back");
}

std::expected<BrowserPageInspectArguments, BrowserProgramFailure> decodePageInspectArguments(const Json& arguments) {
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr || !hasKeys(*object, {"target"}, {"disableDiffing"})) {
    return std::unexpected(argumentViolation("page.inspect target arguments invalid"));
  }
  BrowserPageInspectArguments inspect;
  if (const Json* disableDiffing = foundation::findMember(*object, "disableDiffing")) {
    if (disableDiffing->ifBool() == nullptr) {
      return std::unexpected(argumentViolation("page.inspect disableDiffing must be boolean"));
    }
    inspect.disableDiffing = *disableDiffing->ifBool();
  }
  auto target = decodePageTarget(object->at("target"), "page.inspect");
  if (!target) return std::unexpected(std::move(target.error()));
  inspect.target = std::move(*target);
  return inspect;
}

bool isEmptyArgumentObject(const Json& value) {
  const JsonObject* object = value.ifObject();
  return object != nullptr && object->empty();
}

}  // namespace browser_provider
