#include "signin/backend/typed_record_reader.hpp"

#include <fmt/format.h>

#include <limits>

namespace vaded_backend_client {
namespace {

std::string found_description(const foundation::Json& value) {
  using Kind = foundation::Json::Kind;
  switch (value.kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return fmt::format("boolean `{}`", *value.ifBool());
    case Kind::integer:
      return fmt::format("integer `{}`", *value.ifInteger());
    case Kind::unsignedInteger:
      return fmt::format("integer `{}`", *value.ifUnsignedInteger());
    case Kind::number:
      return fmt::format("floating point `{}`", *value.ifNumber());
    case Kind::string:
      return fmt::format("string {:?}", *value.ifString());
    case Kind::array:
      return "sequence";
    case Kind::object:
      break;
  }
  return "map";
}

template <typename Integer>
ReadResult<Integer> read_integer(const foundation::Json& value, std::string_view type_name) {
  if (const auto* signed_value = value.ifInteger()) {
    if (*signed_value >= std::numeric_limits<Integer>::min() && *signed_value <= std::numeric_limits<Integer>::max()) {
      return static_cast<Integer>(*signed_value);
    }
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", *signed_value, type_name));
  }
  if (const auto* unsigned_value = value.ifUnsignedInteger()) {
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", *unsigned_value, type_name));
  }
  return std::unexpected(invalid_type_failure(value, type_name));
}

}  // namespace

std::string invalid_type_failure(const foundation::Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found_description(found), expected);
}

ReadResult<std::string> read_text(const foundation::Json& value) {
  if (const auto* text = value.ifString()) return *text;
  return std::unexpected(invalid_type_failure(value, "a string"));
}

ReadResult<bool> read_boolean(const foundation::Json& value) {
  if (const auto* flag = value.ifBool()) return *flag;
  return std::unexpected(invalid_type_failure(value, "a boolean"));
}

ReadResult<std::int32_t> read_i32(const foundation::Json& value) { return read_integer<std::int32_t>(value, "i32"); }

ReadResult<std::int64_t> read_i64(const foundation::Json& value) { return read_integer<std::int64_t>(value, "i64"); }

ReadResult<foundation::JsonArray> read_sequence(const foundation::Json& value) {
  if (const auto* elements = value.ifArray()) return *elements;
  return std::unexpected(invalid_type_failure(value, "a sequence"));
}

ReadResult<RecordFields> RecordFields::open(const foundation::Json& value, std::string_view record,
                                            std::span<const std::string_view> keys) {
  if (value.ifObject() == nullptr && value.ifArray() == nullptr) {
    return std::unexpected(invalid_type_failure(value, fmt::format("struct {}", record)));
  }
  if (const auto* elements = value.ifArray(); elements != nullptr && elements->size() > keys.size()) {
    return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} element{}", elements->size(),
                                       record, keys.size(), keys.size() == 1 ? "" : "s"));
  }
  return RecordFields(value, std::string(record), keys);
}

const foundation::Json* RecordFields::find(std::string_view key) const {
  if (const auto* object = value_->ifObject()) return foundation::findMember(*object, key);
  const auto& elements = *value_->ifArray();
  for (std::size_t index = 0; index < keys_.size() && index < elements.size(); ++index) {
    if (keys_[index] == key) return &elements[index];
  }
  return nullptr;
}

ReadResult<const foundation::Json*> RecordFields::required(std::string_view key) const {
  if (const foundation::Json* value = find(key)) return value;
  if (value_->ifArray() != nullptr) {
    const auto position = static_cast<std::size_t>(std::ranges::find(keys_, key) - keys_.begin());
    return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} element{}", position, record_,
                                       keys_.size(), keys_.size() == 1 ? "" : "s"));
  }
  return std::unexpected(fmt::format("missing field `{}`", key));
}

}  // namespace vaded_backend_client
