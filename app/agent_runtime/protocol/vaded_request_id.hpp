#pragma once
// Request identities: the id a request carries on the wire, and the origin that issued it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

// An integer or a string; the integer 1 and the string "1" are different ids.
class VadedRequestID {
 public:
  enum class Case { integer, string };

  VadedRequestID() = default;  // integer 0
  static VadedRequestID integer(std::int64_t value) { return VadedRequestID(value); }
  static VadedRequestID string(std::string value) { return VadedRequestID(std::move(value)); }

  Case kind() const { return value_.index() == 0 ? Case::integer : Case::string; }
  const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&value_); }
  const std::string* ifString() const { return std::get_if<std::string>(&value_); }

  // "integer(7)", "string(\"abc\")".
  std::string plainText() const;
  // "Wayfern.VadedRequestID.integer(7)": the form nested inside failure texts.
  std::string qualifiedText() const;

  friend bool operator==(const VadedRequestID&, const VadedRequestID&) = default;

 private:
  explicit VadedRequestID(std::int64_t value) : value_(value) {}
  explicit VadedRequestID(std::string value) : value_(std::move(value)) {}
  std::variant<std::int64_t, std::string> value_;
};

// A JSON integer or a JSON string.
foundation::Json toJSON(const VadedRequestID& id);
// Accepts an integer or a non-empty string, the ids the protocol receives.
foundation::Decoded<VadedRequestID> fromJSON(const foundation::Json& json, foundation::JsonTag<VadedRequestID>);

// The origin that issued a request; it stays with the pending request and comes back with a late
// response. Never written to the wire.
struct VadedRequestOriginID : foundation::TypedID<VadedRequestOriginID, foundation::Uuid> {};

}  // namespace wayfern

template <>
struct std::hash<wayfern::VadedRequestID> {
  std::size_t operator()(const wayfern::VadedRequestID& id) const noexcept;
};
