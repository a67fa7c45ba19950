#pragma once
// Reading reply records from a JSON tree with the reader's failure texts: "missing field `k`",
// "invalid type: <found>, expected <what>", "invalid value: ...", "invalid length ...". A record is read
// from an object (keys matched exactly, unknown keys ignored) or from an array (values in field order).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace vaded_backend_client {

template <typename T>
using ReadResult = std::expected<T, std::string>;

std::string invalid_type_failure(const foundation::Json& found, std::string_view expected);

ReadResult<std::string> read_text(const foundation::Json& value);
ReadResult<bool> read_boolean(const foundation::Json& value);
ReadResult<std::int32_t> read_i32(const foundation::Json& value);
ReadResult<std::int64_t> read_i64(const foundation::Json& value);
ReadResult<foundation::JsonArray> read_sequence(const foundation::Json& value);

// An enumeration read from its wire string (or a map with that single key); other strings give `fallback`.
template <foundation::NamedEnum E>
ReadResult<E> read_enumeration(const foundation::Json& value, E fallback);

class RecordFields {
 public:
  // Fails with "invalid type: ..., expected struct <record>" for anything but an object or an array.
  static ReadResult<RecordFields> open(const foundation::Json& value, std::string_view record,
                                       std::span<const std::string_view> keys);

  // The field's value, or nullptr when it is not there.
  const foundation::Json* find(std::string_view key) const;
  // The field's value, or the missing-field failure (an invalid-length one in array form).
  ReadResult<const foundation::Json*> required(std::string_view key) const;

  // A required field read by `reader`.
  template <typename Reader>
  auto read(std::string_view key, Reader reader) const -> decltype(reader(std::declval<const foundation::Json&>())) {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    return reader(**value);
  }
  // Absent, null (an empty inner optional) or a value.
  template <typename Reader>
  auto nullable(std::string_view key, Reader reader) const
      -> ReadResult<std::optional<std::optional<typename decltype(reader(std::declval<const foundation::Json&>()))::value_type>>> {
    using T = typename decltype(reader(std::declval<const foundation::Json&>()))::value_type;
    const foundation::Json* value = find(key);
    if (value == nullptr) return std::optional<std::optional<T>>();
    if (value->isNull()) return std::optional<std::optional<T>>(std::optional<T>());
    auto read_value = reader(*value);
    if (!read_value) return std::unexpected(read_value.error());
    return std::optional<std::optional<T>>(std::optional<T>(std::move(*read_value)));
  }
  // Absent or null read as absent.
  template <typename Reader>
  auto optional(std::string_view key, Reader reader) const
      -> ReadResult<std::optional<typename decltype(reader(std::declval<const foundation::Json&>()))::value_type>> {
    using T = typename decltype(reader(std::declval<const foundation::Json&>()))::value_type;
    const foundation::Json* value = find(key);
    if (value == nullptr || value->isNull()) return std::optional<T>();
    auto read_value = reader(*value);
    if (!read_value) return std::unexpected(read_value.error());
    return std::optional<T>(std::move(*read_value));
  }

 private:
  RecordFields(const foundation::Json& value, std::string record, std::span<const std::string_view> keys)
      : value_(&value), record_(std::move(record)), keys_(keys) {}

  const foundation::Json* value_;
  std::string record_;
  std::span<const std::string_view> keys_;
};

// Each element read by `reader`, in order.
template <typename Reader>
auto read_list(const foundation::Json& value, Reader reader)
    -> ReadResult<std::vector<typename decltype(reader(std::declval<const foundation::Json&>()))::value_type>> {
  using T = typename decltype(reader(std::declval<const foundation::Json&>()))::value_type;
  const auto elements = read_sequence(value);
  if (!elements) return std::unexpected(elements.error());
  std::vector<T> list;
  for (const foundation::Json& element : *elements) {
    auto read_element = reader(element);
    if (!read_element) return std::unexpected(read_element.error());
    list.push_back(std::move(*read_element));
  }
  return list;
}

template <foundation::NamedEnum E>
ReadResult<E> read_enumeration(const foundation::Json& value, E fallback) {
  auto by_name = [fallback](std::string_view name) { return foundation::caseFromName<E>(name).value_or(fallback); };
  if (const auto* text = value.ifString()) return by_name(*text);
  if (const auto* object = value.ifObject()) {
    if (object->size() != 1) return std::unexpected(invalid_type_failure(value, "map with a single key"));
    const auto& [name, inner] = *object->begin();
    const auto* inner_object = inner.ifObject();
    if (!inner.isNull() && !(inner_object != nullptr && inner_object->empty())) {
      return std::unexpected(invalid_type_failure(inner, "unit variant"));
    }
    return by_name(name);
  }
  return std::unexpected(invalid_type_failure(value, "string or map"));
}

}  // namespace vaded_backend_client
