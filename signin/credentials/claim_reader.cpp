#include "signin/credentials/claim_reader.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/json/json_text.hpp"

namespace vaded_login {

std::expected<foundation::Json, std::string> read_record_json(std::string_view text,
                                                              std::span<const ListedMembers> listed,
                                                              std::size_t maximum_depth) {
  // Remembers the last name asked about, which is the repeated one when the read fails.
  class Listed final : public foundation::ListedMemberTest {
   public:
    explicit Listed(std::span<const ListedMembers> places) : places_(places) {}
    bool isListed(std::span<const std::string> enclosing, std::string_view name) const override {
      repeated = std::string(name);
      return std::ranges::any_of(places_, [&](const ListedMembers& place) {
        return std::ranges::equal(place.enclosing, enclosing) && std::ranges::find(place.names, name) != place.names.end();
      });
    }
    mutable std::string repeated;

   private:
    std::span<const ListedMembers> places_;
  };
  const Listed judge(listed);
  foundation::JsonReadOptions options;
  options.maximumDepth = maximum_depth;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::rejectListed;
  options.isListedMember = &judge;
  auto json = foundation::readJson(text, options);
  if (json) return std::move(*json);
  if (json.error() == foundation::JsonReadError::duplicateMember) return std::unexpected(fmt::format("duplicate field `{}`", judge.repeated));
  return std::unexpected(std::string(foundation::describe(json.error())));
}

std::string invalid_type_text(const foundation::Json& found, std::string_view expected) {
  std::string what;
  if (found.isNull()) {
    what = "null";
  } else if (const bool* flag = found.ifBool()) {
    what = fmt::format("boolean `{}`", *flag ? "true" : "false");
  } else if (const auto* integer = found.ifInteger()) {
    what = fmt::format("integer `{}`", *integer);
  } else if (const auto* unsignedInteger = found.ifUnsignedInteger()) {
    what = fmt::format("integer `{}`", *unsignedInteger);
  } else if (const double* number = found.ifNumber()) {
    what = fmt::format("floating point `{}`", *number);
  } else if (const std::string* text = found.ifString()) {
    what = fmt::format("string \"{}\"", *text);
  } else if (found.ifArray()) {
    what = "sequence";
  } else {
    what = "map";
  }
  return fmt::format("invalid type: {}, expected {}", what, expected);
}

std::expected<std::optional<std::string>, std::string> optional_string_member(const foundation::JsonObject& object,
                                                                              std::string_view key) {
  const foundation::Json* member = foundation::findMember(object, key);
  if (!member || member->isNull()) return std::optional<std::string>();
  if (const std::string* text = member->ifString()) return std::optional<std::string>(*text);
  return std::unexpected(invalid_type_text(*member, "a string"));
}

std::expected<std::string, std::string> required_string_member(const foundation::JsonObject& object,
                                                               std::string_view key) {
  const foundation::Json* member = foundation::findMember(object, key);
  if (!member) return std::unexpected(fmt::format("missing field `{}`", key));
  if (const std::string* text = member->ifString()) return *text;
  return std::unexpected(invalid_type_text(*member, "a string"));
}

std::expected<bool, std::string> required_bool_member(const foundation::JsonObject& object, std::string_view key) {
  const foundation::Json* member = foundation::findMember(object, key);
  if (!member) return std::unexpected(fmt::format("missing field `{}`", key));
  if (const bool* flag = member->ifBool()) return *flag;
  return std::unexpected(invalid_type_text(*member, "a boolean"));
}

std::expected<const foundation::JsonObject*, std::string> optional_object_member(const foundation::JsonObject& object,
                                                                                std::string_view key) {
  const foundation::Json* member = foundation::findMember(object, key);
  if (!member || member->isNull()) return nullptr;
  if (const auto* nested = member->ifObject()) return nested;
  return std::unexpected(invalid_type_text(*member, fmt::format("struct for `{}`", key)));
}

}  // namespace vaded_login
