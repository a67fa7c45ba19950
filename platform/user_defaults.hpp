#pragma once
// The user defaults: small named settings of one domain (a reverse-domain name), shared by every
// subsystem through this one interface. Implementations are thread-safe.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace platform {

struct UserDefaultsFailure {
  enum class Kind {
    invalidDomain,        // not a reverse-domain name (letters, digits, ".", "-", "_")
    locationUnavailable,  // no configuration directory
    fileUnreadable,       // the domain's file exists but cannot be read
    fileCorrupt,          // the domain's file is not a JSON object; it is left untouched
    valueNotStorable,     // the value could not be read back (invalid UTF-8, too deep, not finite, too large)
    writeFailed,          // the change was not saved and is not applied
    setAsideFailed,
  };

  Kind kind;
  std::string domain;          // empty where no domain is involved
  std::filesystem::path path;  // the file concerned, when there is one
  std::string reason;

  std::string describe() const;
  friend bool operator==(const UserDefaultsFailure&, const UserDefaultsFailure&) = default;
};

// Non-empty, at most kMaximumDomainBytes, only ASCII letters, digits, ".", "-" and "_", and neither
// "." nor "..": a domain is always one plain file name.
inline constexpr std::size_t kMaximumDomainBytes = 200;
bool isValidUserDefaultsDomain(std::string_view domain);

class UserDefaults {
 public:
  // Documents nested deeper than this cannot be stored or read back.
  static constexpr std::size_t kMaximumDepth = 64;

  virtual ~UserDefaults() = default;

  // The stored value; nothing when the key is not set.
  virtual std::optional<foundation::Json> value(std::string_view key) const = 0;
  // Typed reads give nothing when the key is not set or holds another type. An integer is a JSON
  // number without fraction or exponent that fits 64 signed bits.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;

  // A change either is stored and applied, or fails and changes nothing.
  std::expected<void, UserDefaultsFailure> setValue(std::string_view key, foundation::Json value);
  std::expected<void, UserDefaultsFailure> setString(std::string_view key, std::string_view value);
  std::expected<void, UserDefaultsFailure> setBoolean(std::string_view key, bool value);
  std::expected<void, UserDefaultsFailure> setInteger(std::string_view key, std::int64_t value);
  // Removing a key that is not set succeeds and changes nothing.
  virtual std::expected<void, UserDefaultsFailure> remove(std::string_view key) = 0;

 protected:
  UserDefaults() = default;
  UserDefaults(const UserDefaults&) = default;
  UserDefaults& operator=(const UserDefaults&) = default;

  // Called only with a key and value that survive being written and read back.
  virtual std::expected<void, UserDefaultsFailure> store(std::string key, foundation::Json value) = 0;
};

}  // namespace platform
