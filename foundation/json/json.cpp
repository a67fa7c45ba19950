#include "foundation/json/json.hpp"

#include <limits>
#include <utility>

namespace foundation {

namespace {
constexpr auto kLargestSigned = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
}

Json::Json() noexcept = default;
Json::Json(std::nullptr_t) {}
Json::Json(bool value) : value_(value) {}
Json::Json(int value) : value_(std::int64_t{value}) {}
Json::Json(long value) : value_(std::int64_t{value}) {}
Json::Json(long long value) : value_(std::int64_t{value}) {}
Json::Json(unsigned value) : value_(std::int64_t{value}) {}
Json::Json(double value) : value_(value) {}
Json::Json(std::string value) : value_(std::move(value)) {}
Json::Json(std::string_view value) : value_(std::string(value)) {}
Json::Json(const char* value) : value_(std::string(value)) {}
Json::Json(JsonArray value) : value_(std::move(value)) {}
Json::Json(JsonObject value) : value_(std::move(value)) {}
Json::Json(const Json& other) = default;
Json::Json(Json&& other) noexcept = default;
Json& Json::operator=(const Json& other) = default;
Json& Json::operator=(Json&& other) noexcept = default;
Json::~Json() = default;

// Written out: clang 16 crashes deciding whether a defaulted comparison may throw when its variant
// holds containers of the class itself.
bool operator==(const Json& left, const Json& right) { return left.value_ == right.value_; }

Json::Json(unsigned long value) : Json(static_cast<unsigned long long>(value)) {}

Json::Json(unsigned long long value) {
  if (value <= kLargestSigned) {
    value_ = static_cast<std::int64_t>(value);
  } else {
    value_ = static_cast<std::uint64_t>(value);
  }
}

const Json* findMember(const JsonObject& object, std::string_view name) {
  const auto member = object.find(name);
  return member == object.end() ? nullptr : &member->second;
}

const std::string* findString(const JsonObject& object, std::string_view name) {
  const Json* member = findMember(object, name);
  return member == nullptr ? nullptr : member->ifString();
}

const Json* Json::find(std::string_view name) const {
  const JsonObject* object = ifObject();
  return object == nullptr ? nullptr : findMember(*object, name);
}

const std::string* Json::findString(std::string_view name) const {
  const JsonObject* object = ifObject();
  return object == nullptr ? nullptr : foundation::findString(*object, name);
}

std::string_view kindName(Json::Kind kind) {
  switch (kind) {
    case Json::Kind::null: return "null";
    case Json::Kind::boolean: return "a boolean";
    case Json::Kind::integer:
    case Json::Kind::unsignedInteger: return "an integer";
    case Json::Kind::number: return "a number";
    case Json::Kind::string: return "a string";
    case Json::Kind::array: return "an array";
    case Json::Kind::object: return "an object";
  }
  return "a value";
}

}  // namespace foundation
