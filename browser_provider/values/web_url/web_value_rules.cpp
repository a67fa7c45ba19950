#include "browser_provider/values/web_url/web_value_rules.hpp"

#include <boost/url/parse.hpp>

#include <limits>

#include "browser_provider/values/json/browser_program_json_value.hpp"

#include "foundation/text/utf8.hpp"

namespace browser_provider {

bool isBoundedText(std::string_view text, std::size_t maximumBytes) {
  return text.size() <= maximumBytes && text.find('\0') == std::string_view::npos;
}

const std::string* boundedText(const foundation::Json* value, std::size_t maximumBytes) {
  const std::string* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && isBoundedText(*text, maximumBytes) ? text : nullptr;
}

bool isWebURL(std::string_view text) {
  if (text.empty() || text.size() > kWebURLMaximumBytes || foundation::text::containsControlOrFormat(text)) {
    return false;
  }
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return false;
  // The scheme's identity is read without regard to letter case.
  const auto scheme = parsed->scheme_id();
  return (scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) && parsed->has_authority() &&
         !parsed->encoded_host().empty();
}

bool isFrameURL(std::string_view text) { return text.size() <= kFrameURLMaximumBytes; }

const std::string* frameURLText(const foundation::Json* value) {
  const std::string* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && isFrameURL(*text) ? text : nullptr;
}

std::optional<std::int64_t> downloadIdentity(const foundation::Json& value) {
  // An unsigned value is stored as a signed one whenever it fits, so a signed one is all that can be in range.
  const std::int64_t* number = value.ifInteger();
  if (number == nullptr || *number < 1 || *number > kDownloadIdentityMaximum) return std::nullopt;
  return *number;
}

bool isTabIdentity(const foundation::Json& result, std::int64_t tabID) {
  constexpr std::int64_t kWindowIDMaximum = std::numeric_limits<std::int32_t>::max();
  const foundation::JsonObject* tab = result.ifObject();
  if (tab == nullptr) return false;
  const foundation::Json* id = foundation::findMember(*tab, "id");
  const foundation::Json* window = foundation::findMember(*tab, "windowId");
  if (id == nullptr || window == nullptr || integerValue(*id) != tabID) return false;
  const auto windowID = integerValue(*window);
  return windowID && *windowID >= 1 && *windowID <= kWindowIDMaximum;
}

}  // namespace browser_provider
