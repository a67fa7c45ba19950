#include "signin/oauth/token_replies.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "foundation/json/json_repeated_members.hpp"
#include "foundation/json/json_text.hpp"

namespace vaded_login::oauth {
namespace {

// The named string members of one object, checked in the order given.
std::expected<std::map<std::string_view, std::string>, std::string> requiredStrings(
    std::string_view body, std::initializer_list<std::string_view> names) {
  const auto parsed =
      foundation::readJson(body, {.maximumDepth = 128, .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!parsed) return std::unexpected(std::string(foundation::describe(parsed.error())));
  const foundation::JsonObject* object = parsed->ifObject();
  if (!object) return std::unexpected(std::string("invalid type: expected an object"));
  // Only a repeat of one of the reply's own keys is refused; other members are skipped, repeats included.
  for (const foundation::RepeatedJsonMember& repeat : foundation::repeatedMembers(body)) {
    if (repeat.path.empty() && std::ranges::find(names, repeat.name) != names.end()) {
      return std::unexpected("duplicate field `" + repeat.name + "`");
    }
  }
  std::map<std::string_view, std::string> values;
  for (const std::string_view name : names) {
    const foundation::Json* member = foundation::findMember(*object, name);
    if (!member) return std::unexpected("missing field `" + std::string(name) + "`");
    const std::string* text = member->ifString();
    if (!text) {
      return std::unexpected("invalid type: " + std::string(foundation::kindName(member->kind())) +
                             ", expected a string for `" + std::string(name) + "`");
    }
    values.emplace(name, *text);
  }
  return values;
}

}  // namespace

std::expected<ExchangedTokens, std::string> read_exchanged_tokens(std::string_view body) {
  auto values = requiredStrings(body, {"id_token", "access_token", "refresh_token"});
  if (!values) return std::unexpected(std::move(values).error());
  return ExchangedTokens{std::move((*values)["id_token"]), std::move((*values)["access_token"]),
                         std::move((*values)["refresh_token"])};
}

std::expected<ExchangeResp, std::string> read_exchange_resp(std::string_view body) {
  auto values = requiredStrings(body, {"access_token"});
  if (!values) return std::unexpected(std::move(values).error());
  return ExchangeResp{std::move((*values)["access_token"])};
}

}  // namespace vaded_login::oauth
