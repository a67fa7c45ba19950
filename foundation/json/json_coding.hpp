#pragma once
// Encoding records to `Json` and decoding them back with failures that say what and where.
//
// A type T takes part by declaring, in its own namespace:
//   foundation::Json toJSON(const T&);
//   foundation::Decoded<T> fromJSON(const foundation::Json&, foundation::JsonTag<T>);
// The generic helpers below find them by argument-dependent lookup.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/uuid.hpp"

namespace foundation {

template <class T>
struct JsonTag {};

struct DecodingFailure {
  enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  std::vector<std::string> codingPath;  // member names and array indices leading to the fault
  std::string description;

  // "description (at a.b.0)" for logs and error messages.
  std::string message() const;
  friend bool operator==(const DecodingFailure&, const DecodingFailure&) = default;
};

template <class T>
using Decoded = std::expected<T, DecodingFailure>;

DecodingFailure typeMismatch(std::string description);
DecodingFailure dataCorrupted(std::string description);
DecodingFailure keyNotFound(std::string_view key);
DecodingFailure valueNotFound(std::string description);

// The failure of a value found inside `key`: its path gets `key` in front.
DecodingFailure insideKey(DecodingFailure failure, std::string_view key);

// Unwraps an expected value or returns its failure from the enclosing function.
#define FOUNDATION_TRY(name, expression)                            \
  auto name##_attempt_ = (expression);                              \
  if (!name##_attempt_) return std::unexpected(std::move(name##_attempt_).error()); \
  auto name = std::move(*name##_attempt_)

// Primitives.
Json toJSON(bool value);
Json toJSON(std::int64_t value);
Json toJSON(std::uint64_t value);
inline Json toJSON(std::int32_t value) { return toJSON(std::int64_t{value}); }
inline Json toJSON(std::uint32_t value) { return toJSON(std::int64_t{value}); }
Json toJSON(double value);
Json toJSON(const std::string& value);
inline Json toJSON(const Json& value) { return value; }

Decoded<bool> fromJSON(const Json& json, JsonTag<bool>);
Decoded<std::int64_t> fromJSON(const Json& json, JsonTag<std::int64_t>);
Decoded<std::int32_t> fromJSON(const Json& json, JsonTag<std::int32_t>);
Decoded<std::uint32_t> fromJSON(const Json& json, JsonTag<std::uint32_t>);
Decoded<std::uint64_t> fromJSON(const Json& json, JsonTag<std::uint64_t>);
Decoded<double> fromJSON(const Json& json, JsonTag<double>);
Decoded<std::string> fromJSON(const Json& json, JsonTag<std::string>);
inline Decoded<Json> fromJSON(const Json& json, JsonTag<Json>) { return json; }

// A UUID is a JSON string: written in canonical upper case, read in either case.
Json toJSON(const Uuid& value);
Decoded<Uuid> fromJSON(const Json& json, JsonTag<Uuid>);

template <class T>
Decoded<T> decodeJSON(const Json& json) {
  return fromJSON(json, JsonTag<T>{});
}

// Lists.
template <class T>
Json toJSON(const std::vector<T>& values) {
  JsonArray array;
  array.reserve(values.size());
  for (const auto& value : values) array.push_back(toJSON(value));
  return Json(std::move(array));
}

template <class T>
Decoded<std::vector<T>> fromJSON(const Json& json, JsonTag<std::vector<T>>) {
  const JsonArray* array = json.ifArray();
  if (!array) return std::unexpected(typeMismatch("Expected to decode Array but found " + std::string(kindName(json.kind())) + " instead."));
  std::vector<T> values;
  values.reserve(array->size());
  for (std::size_t index = 0; index < array->size(); ++index) {
    auto element = fromJSON((*array)[index], JsonTag<T>{});
    if (!element) return std::unexpected(insideKey(std::move(element).error(), std::to_string(index)));
    values.push_back(std::move(*element));
  }
  return values;
}

// Reads the members of one object. Missing required members fail with keyNotFound; optional
// members that are missing or null give nothing. Failures carry the member name in their path.
class JsonObjectReader {
 public:
  static Decoded<JsonObjectReader> of(const Json& json);

  const JsonObject& members() const { return *object_; }
  bool contains(std::string_view key) const { return object_->find(key) != object_->end(); }

  template <class T>
  Decoded<T> required(std::string_view key) const {
    const Json* member = find(key);
    if (!member) return std::unexpected(keyNotFound(key));
    if (member->isNull() && !std::is_same_v<T, Json>) {
      return std::unexpected(insideKey(valueNotFound("Expected a value but found null instead."), key));
    }
    auto value = fromJSON(*member, JsonTag<T>{});
    if (!value) return std::unexpected(insideKey(std::move(value).error(), key));
    return value;
  }

  template <class T>
  Decoded<std::optional<T>> optional(std::string_view key) const {
    const Json* member = find(key);
    if (!member || member->isNull()) return std::optional<T>{};
    auto value = fromJSON(*member, JsonTag<T>{});
    if (!value) return std::unexpected(insideKey(std::move(value).error(), key));
    return std::optional<T>(std::move(*value));
  }

 private:
  explicit JsonObjectReader(const JsonObject& object) : object_(&object) {}
  const Json* find(std::string_view key) const;
  const JsonObject* object_;
};

// Builds an object member by member; optional members are written only when they hold a value.
class JsonObjectWriter {
 public:
  template <class T>
  JsonObjectWriter& set(std::string key, const T& value) {
    object_.insert_or_assign(std::move(key), toJSON(value));
    return *this;
  }
  template <class T>
  JsonObjectWriter& setIfPresent(std::string key, const std::optional<T>& value) {
    if (value) object_.insert_or_assign(std::move(key), toJSON(*value));
    return *this;
  }
  // Hands the object over; the writer is empty afterwards.
  Json done() { return Json(std::move(object_)); }

 private:
  JsonObject object_;
};

}  // namespace foundation
