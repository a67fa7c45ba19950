#pragma once
// One application instance at a time owns the runtime home. The claim is the kernel's exclusive record
// lock over the empty file ".wayfern-app-server-owner.lock" in the home, taken as an open-file-
// description lock: it belongs to the descriptor that took it, so closing any other descriptor of the
// file in this process never drops it. The file's content is never read or written.
//
// A value: a copy carries the same descriptor number. Only the owner's own value is ever claimed or
// released; a copy serves the questions (isHeldByAnotherApplication, the inspector's scan). Nothing
// is released on destruction: the claim lasts until release().
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/agent_runtime/process/home/macos_process_identity_inspector.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

class MacOSVadedAppServerOwnership {
 public:
  static constexpr std::string_view kLockFileName = ".wayfern-app-server-owner.lock";
  // The owner record of an earlier form: deleted after every claim, never read or written.
  static constexpr std::string_view kFormerOwnerRecordName = ".wayfern-app-server-owner.json";

  explicit MacOSVadedAppServerOwnership(std::filesystem::path home,
                                        MacOSProcessIdentityInspector inspector = MacOSProcessIdentityInspector());

  const std::filesystem::path& lockURL() const { return lockURL_; }
  const std::filesystem::path& home() const { return home_; }
  const MacOSProcessIdentityInspector& inspector() const { return inspector_; }
  std::optional<std::int32_t> lockDescriptor() const { return lockDescriptor_; }

  // Takes the lock, then makes sure no other app-server uses the home; on that check's failure or
  // finding, the lock is given up again before the failure is returned.
  std::expected<void, VadedAppServerFailure> claim();
  // The lock part of claim(): creates the lock file (0600) when needed and locks it without waiting.
  std::expected<void, VadedAppServerFailure> acquireLock();
  // Whether another holder (another process, or another value of this one) has the lock. Creates nothing.
  std::expected<bool, VadedAppServerFailure> isHeldByAnotherApplication() const;
  // Unlocks and closes the descriptor when there is one; failures of these calls are ignored.
  void release() noexcept;

 private:
  std::filesystem::path home_;
  std::filesystem::path lockURL_;
  MacOSProcessIdentityInspector inspector_;
  std::optional<std::int32_t> lockDescriptor_;
};

}  // namespace wayfern
