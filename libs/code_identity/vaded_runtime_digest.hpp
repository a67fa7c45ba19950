#pragma once
// A SHA-256 digest as exactly 64 lowercase hexadecimal characters, the form in which the package
// records and compares its files. Upper-case digits are refused, so two equal digests always have
// the same text.
#include <optional>
#include <string>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

class VadedRuntimeDigest {
 public:
  // Nothing unless the text is 64 characters of "0"-"9" and "a"-"f".
  static std::optional<VadedRuntimeDigest> make(std::string rawValue);

  const std::string& rawValue() const { return rawValue_; }

  friend bool operator==(const VadedRuntimeDigest&, const VadedRuntimeDigest&) = default;
  friend auto operator<=>(const VadedRuntimeDigest&, const VadedRuntimeDigest&) = default;

 private:
  explicit VadedRuntimeDigest(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

// A plain JSON string; decoding any other string fails.
foundation::Json toJSON(const VadedRuntimeDigest& digest);
foundation::Decoded<VadedRuntimeDigest> fromJSON(const foundation::Json& json,
                                                 foundation::JsonTag<VadedRuntimeDigest>);

}  // namespace wayfern
