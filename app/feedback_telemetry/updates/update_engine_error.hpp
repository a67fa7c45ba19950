#pragma once
// A failure of the update engine, in the form the updater reads: a domain, a code, a one-line text, and
// for an install tree it cannot replace, what the person can do about it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

struct UpdateEngineError {
  static constexpr std::string_view kDomain = "ai.corvane.talvo.update";
  // The install tree is not the user's to replace (not writable, or owned by someone else).
  static constexpr std::int64_t kTreeNotWritable = 1003;
  // The install tree belongs to the system's package manager.
  static constexpr std::int64_t kTreeManagedByPackages = 1005;
  static constexpr std::int64_t kDownloadFailed = 2001;
  static constexpr std::int64_t kArchiveRejected = 2002;
  static constexpr std::int64_t kUnpackFailed = 2003;
  static constexpr std::int64_t kSwapFailed = 2004;
  static constexpr std::int64_t kRelaunchFailed = 2005;
  static constexpr std::int64_t kInstallationCancelled = 4007;

  std::string domain = std::string(kDomain);
  std::int64_t code = 0;
  std::string message;
  std::optional<std::string> recoverySuggestion = {};

  static UpdateEngineError of(std::int64_t code, std::string message) {
    return UpdateEngineError{.code = code, .message = std::move(message)};
  }
  friend bool operator==(const UpdateEngineError&, const UpdateEngineError&) = default;
};

}  // namespace wayfern
