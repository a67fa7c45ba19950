#include "foundation/json/json_coding.hpp"

#include <limits>

namespace foundation {

std::string DecodingFailure::message() const {
  if (codingPath.empty()) return description;
  std::string path;
  for (const auto& component : codingPath) {
    if (!path.empty()) path += '.';
    path += component;
  }
  return description + " (at " + path + ")";
}

DecodingFailure typeMismatch(std::string description) {
  return DecodingFailure{DecodingFailure::Kind::typeMismatch, {}, std::move(description)};
}

DecodingFailure dataCorrupted(std::string description) {
  return DecodingFailure{DecodingFailure::Kind::dataCorrupted, {}, std::move(description)};
}

DecodingFailure keyNotFound(std::string_view key) {
  return DecodingFailure{DecodingFailure::Kind::keyNotFound, {std::string(key)},
                         "No value associated with key \"" + std::string(key) + "\"."};
}

DecodingFailure valueNotFound(std::string description) {
  return DecodingFailure{DecodingFailure::Kind::valueNotFound, {}, std::move(description)};
}

DecodingFailure insideKey(DecodingFailure failure, std::string_view key) {
  failure.codingPath.insert(failure.codingPath.begin(), std::string(key));
  return failure;
}

namespace {

DecodingFailure expected(std::string_view what, const Json& found) {
  return typeMismatch("Expected to decode " + std::string(what) + " but found " + std::string(kindName(found.kind())) +
                      " instead.");
}

template <class Narrow>
Decoded<Narrow> narrowInteger(const Json& json, std::string_view what) {
  const std::int64_t* value = json.ifInteger();
  if (!value) {
    if (json.ifUnsignedInteger()) return std::unexpected(dataCorrupted("The number does not fit " + std::string(what) + "."));
    return std::unexpected(expected(what, json));
  }
  if (*value < std::numeric_limits<Narrow>::min() || *value > std::numeric_limits<Narrow>::max()) {
    return std::unexpected(dataCorrupted("The number " + std::to_string(*value) + " does not fit " + std::string(what) + "."));
  }
  return static_cast<Narrow>(*value);
}

}  // namespace

Json toJSON(bool value) { return Json(value); }
Json toJSON(std::int64_t value) { return Json(static_cast<long long>(value)); }
Json toJSON(std::uint64_t value) { return Json(static_cast<unsigned long long>(value)); }
Json toJSON(double value) { return Json(value); }
Json toJSON(const std::string& value) { return Json(value); }

Decoded<bool> fromJSON(const Json& json, JsonTag<bool>) {
  if (const bool* value = json.ifBool()) return *value;
  return std::unexpected(expected("Bool", json));
}

Decoded<std::int64_t> fromJSON(const Json& json, JsonTag<std::int64_t>) {
  return narrowInteger<std::int64_t>(json, "Int64");
}

Decoded<std::int32_t> fromJSON(const Json& json, JsonTag<std::int32_t>) {
  return narrowInteger<std::int32_t>(json, "Int32");
}

Decoded<std::uint32_t> fromJSON(const Json& json, JsonTag<std::uint32_t>) {
  return narrowInteger<std::uint32_t>(json, "UInt32");
}

Decoded<std::uint64_t> fromJSON(const Json& json, JsonTag<std::uint64_t>) {
  if (const std::uint64_t* value = json.ifUnsignedInteger()) return *value;
  if (const std::int64_t* value = json.ifInteger()) {
    if (*value >= 0) return static_cast<std::uint64_t>(*value);
    return std::unexpected(dataCorrupted("The number " + std::to_string(*value) + " does not fit UInt64."));
  }
  return std::unexpected(expected("UInt64", json));
}

Decoded<double> fromJSON(const Json& json, JsonTag<double>) {
  if (const double* value = json.ifNumber()) return *value;
  if (const std::int64_t* value = json.ifInteger()) return static_cast<double>(*value);
  if (const std::uint64_t* value = json.ifUnsignedInteger()) return static_cast<double>(*value);
  return std::unexpected(expected("Double", json));
}

Decoded<std::string> fromJSON(const Json& json, JsonTag<std::string>) {
  if (const std::string* value = json.ifString()) return *value;
  return std::unexpected(expected("String", json));
}

Json toJSON(const Uuid& value) { return Json(value.text()); }

Decoded<Uuid> fromJSON(const Json& json, JsonTag<Uuid>) {
  FOUNDATION_TRY(text, fromJSON(json, JsonTag<std::string>{}));
  auto uuid = Uuid::parse(text);
  if (!uuid) return std::unexpected(dataCorrupted("Attempted to decode UUID from invalid UUID string."));
  return *uuid;
}

Decoded<JsonObjectReader> JsonObjectReader::of(const Json& json) {
  if (const JsonObject* object = json.ifObject()) return JsonObjectReader(*object);
  return std::unexpected(expected("Dictionary", json));
}

const Json* JsonObjectReader::find(std::string_view key) const {
  auto member = object_->find(key);
  return member == object_->end() ? nullptr : &member->second;
}

}  // namespace foundation
