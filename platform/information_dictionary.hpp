#pragma once
// The package's information dictionary: the JSON object in Contents/Info.json.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace platform {

class ApplicationPackage;

struct InformationDictionaryFailure {
  enum class Kind {
    unreadable,   // missing, not a regular file, too large, or a read error
    invalidJson,  // not JSON text, duplicate member names, nested too deeply
    notAnObject,
  };

  Kind kind;
  std::filesystem::path path;
  std::string reason;

  std::string describe() const;
  friend bool operator==(const InformationDictionaryFailure&, const InformationDictionaryFailure&) = default;
};

class InformationDictionary {
 public:
  static constexpr std::size_t kMaximumFileBytes = 1024 * 1024;

  static std::expected<InformationDictionary, InformationDictionaryFailure> load(const std::filesystem::path& file);
  static std::expected<InformationDictionary, InformationDictionaryFailure> ofPackage(
      const ApplicationPackage& package);

  explicit InformationDictionary(foundation::JsonObject entries) : entries_(std::move(entries)) {}

  // The entry's value; nullptr when the key is missing.
  const foundation::Json* value(std::string_view key) const;
  // The entry's text; nothing when the key is missing or its value is not a string.
  std::optional<std::string> string(std::string_view key) const;

 private:
  foundation::JsonObject entries_;
};

// The running program's main package's dictionary, read once per process; nullptr when there is none.
// The first call reads the file: the application makes it while composing, where blocking is allowed.
const InformationDictionary* mainPackageInformation();

}  // namespace platform
