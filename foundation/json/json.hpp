#pragma once
// The JSON document model every program shares. Integers stay integers: a number written without
// fraction and exponent is an `integer` when it fits 64 signed bits, an `unsignedInteger` when it
// only fits 64 unsigned bits; every other number is a `number` (double). Objects are maps sorted by
// member name (UTF-8 byte order, which is code point order), so writing them is canonical.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

class Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::map<std::string, Json, std::less<>>;

class Json {
 public:
  enum class Kind { null, boolean, integer, unsignedInteger, number, string, array, object };

  // Every constructor, the copies, moves and comparison are defined in json.cpp: the variant behind a
  // value is instantiated there once instead of in every file that passes JSON around.
  Json() noexcept;
  Json(std::nullptr_t);
  Json(bool value);
  Json(int value);
  Json(long value);
  Json(long long value);
  // Values that fit a signed integer are stored as `integer`, so one quantity has one form.
  Json(unsigned value);
  Json(unsigned long value);
  Json(unsigned long long value);
  Json(double value);
  Json(std::string value);
  Json(std::string_view value);
  Json(const char* value);
  Json(JsonArray value);
  Json(JsonObject value);
  Json(const Json& other);
  Json(Json&& other) noexcept;
  Json& operator=(const Json& other);
  Json& operator=(Json&& other) noexcept;
  ~Json();

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isNull() const { return kind() == Kind::null; }

  // Each accessor gives the payload when the value has that kind, else nullptr.
  const bool* ifBool() const { return std::get_if<bool>(&value_); }
  const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&value_); }
  const std::uint64_t* ifUnsignedInteger() const { return std::get_if<std::uint64_t>(&value_); }
  const double* ifNumber() const { return std::get_if<double>(&value_); }
  const std::string* ifString() const { return std::get_if<std::string>(&value_); }
  const JsonArray* ifArray() const { return std::get_if<JsonArray>(&value_); }
  const JsonObject* ifObject() const { return std::get_if<JsonObject>(&value_); }
  JsonArray* ifArray() { return std::get_if<JsonArray>(&value_); }
  JsonObject* ifObject() { return std::get_if<JsonObject>(&value_); }

  // The member of an object, or nullptr when this is no object or has no such member.
  const Json* find(std::string_view name) const;
  // The text of a string member, or nullptr when this is no object, has no such member, or it is no string.
  const std::string* findString(std::string_view name) const;

  // Same kind and equal payloads; an integer never equals a number.
  friend bool operator==(const Json&, const Json&);

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, JsonArray, JsonObject>
      value_;
};

std::string_view kindName(Json::Kind kind);

// The same look-ups on an object itself: a member, or the text of a string member; nullptr otherwise.
const Json* findMember(const JsonObject& object, std::string_view name);
const std::string* findString(const JsonObject& object, std::string_view name);

}  // namespace foundation
