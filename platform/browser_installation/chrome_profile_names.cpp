#include "platform/browser_installation/chrome_profile_names.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace platform {
namespace {

std::string firstNonEmpty(const foundation::Json& info, std::initializer_list<std::string_view> keys) {
  for (const auto key : keys) {
    const auto* text = info.findString(key);
    if (text != nullptr && !text->empty()) return *text;
  }
  return {};
}

std::string localName(const foundation::Json& info) { return firstNonEmpty(info, {"enterprise_label", "name"}); }
std::string accountName(const foundation::Json& info) {
  return firstNonEmpty(info, {"gaia_given_name", "gaia_name", "oidc_identity_name"});
}
bool usesDefaultName(const foundation::Json& info) {
  const auto* flag = info.find("is_using_default_name");
  return flag != nullptr && flag->ifBool() != nullptr && *flag->ifBool();
}

// Only A to Z fold: Chrome compares these names without the locale.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::ranges::equal(a, b, {}, fold, fold);
}

}  // namespace

std::string chromeProfileDisplayName(std::string_view profileKey, const foundation::JsonObject& infoCache) {
  const auto* info = foundation::findMember(infoCache, profileKey);
  if (info == nullptr) return {};
  const auto local = localName(*info);
  const auto account = accountName(*info);
  if (account.empty()) return local;
  if (equalIgnoringASCIICase(account, local)) return account;
  const auto combined = account + " (" + local + ")";
  if (!usesDefaultName(*info) || !firstNonEmpty(*info, {"enterprise_label"}).empty()) return combined;
  // A default local name is left out unless another profile of the same account needs telling apart.
  for (const auto& [key, other] : infoCache) {
    if (key == profileKey || accountName(other) != account) continue;
    if (equalIgnoringASCIICase(localName(other), account) || usesDefaultName(other)) return combined;
  }
  return account;
}

std::string chromeProfileWindowTitleName(std::string_view profileKey, const foundation::JsonObject& infoCache) {
  const auto* info = foundation::findMember(infoCache, profileKey);
  const bool unnamedLocal = info != nullptr && info->ifObject() != nullptr && !info->ifObject()->empty() &&
                            infoCache.size() > 1 && usesDefaultName(*info) && accountName(*info).empty();
  if (unnamedLocal) {
    const auto userName = firstNonEmpty(*info, {"user_name"});
    if (!userName.empty()) return userName;
  }
  return chromeProfileDisplayName(profileKey, infoCache);
}

std::expected<ChromeProfileTitleMatch, std::string> matchChromeProfileByWindowTitle(
    std::string_view windowTitle, const foundation::JsonObject& infoCache, std::string_view product) {
  std::optional<ChromeProfileTitleMatch> found;
  const auto separator = " - " + std::string(product) + " - ";
  for (const auto& [key, info] : infoCache) {
    auto name = chromeProfileWindowTitleName(key, infoCache);
    if (name.empty() || !windowTitle.ends_with(separator + name)) continue;
    if (found) return std::unexpected(std::string("profileNameAmbiguous"));
    found = ChromeProfileTitleMatch{key, std::move(name)};
  }
  if (!found) return std::unexpected(std::string("profileNameNotObserved"));
  return std::move(*found);
}

}  // namespace platform
