#pragma once
// What registers the application to open at login, as the launch-at-login model drives it. Both calls
// touch files, so they block: callers make them from the blocking executor.
#include <cstdint>
#include <expected>
#include <string>

namespace wayfern {

// The system's refusal, kept as it came: the failure text shows domain, code and description.
struct LaunchAtLoginError {
  std::string domain;
  std::int64_t code = 0;
  std::string localizedDescription;
  friend bool operator==(const LaunchAtLoginError&, const LaunchAtLoginError&) = default;
};

// The system's status numbers of the login item.
inline constexpr std::int64_t kLoginItemNotRegistered = 0;
inline constexpr std::int64_t kLoginItemEnabled = 1;
inline constexpr std::int64_t kLoginItemRequiresApproval = 2;
inline constexpr std::int64_t kLoginItemNotFound = 3;

class LaunchAtLoginManaging {
 public:
  virtual ~LaunchAtLoginManaging() = default;
  // The login item's status number (above).
  virtual std::int64_t status() = 0;
  // Registers (true) or unregisters (false) the application; every call reaches the system, also when
  // the status already matches.
  virtual std::expected<void, LaunchAtLoginError> setEnabled(bool enabled) = 0;
};

}  // namespace wayfern
