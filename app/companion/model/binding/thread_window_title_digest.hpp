#pragma once
// The SHA-256 of a window's title as 64 lower-case hexadecimal digits. Bindings keep this in place
// of the title itself; a digest that exists is valid. Stored as {"hexadecimalSHA256": "..."}.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/companion/model/binding/thread_window_recovery_descriptor_failure.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

class ThreadWindowTitleDigest {
 public:
  // Fails with `titleDigestInvalid` carrying the text unless it is exactly 64 of "0123456789abcdef".
  static std::expected<ThreadWindowTitleDigest, ThreadWindowRecoveryDescriptorFailure> make(std::string text);

  // The digest of a title exactly as read: no trimming, folding or normalising. A window without a
  // title, or with the empty title, has no digest.
  static std::optional<ThreadWindowTitleDigest> ofTitle(std::string_view title);

  const std::string& hexadecimalSHA256() const { return hexadecimalSHA256_; }
  friend bool operator==(const ThreadWindowTitleDigest&, const ThreadWindowTitleDigest&) = default;

 private:
  explicit ThreadWindowTitleDigest(std::string text) : hexadecimalSHA256_(std::move(text)) {}
  std::string hexadecimalSHA256_;
};

foundation::Json toJSON(const ThreadWindowTitleDigest& digest);
foundation::Decoded<ThreadWindowTitleDigest> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ThreadWindowTitleDigest>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::ThreadWindowTitleDigest> {
  std::size_t operator()(const wayfern::ThreadWindowTitleDigest& digest) const noexcept {
    return std::hash<std::string>{}(digest.hexadecimalSHA256());
  }
};
