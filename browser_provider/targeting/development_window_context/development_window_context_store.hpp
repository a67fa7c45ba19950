#pragma once
// The folder of development window bindings, opened once per operation: a folder of this user with mode
// exactly 0700, each binding a file of this user with mode exactly 0600, one link and 1 to 16,384 bytes,
// every file operation relative to the folder's descriptor. A save writes a temporary file, syncs it and
// renames it into place, so a reader sees the old binding or the new one, never a part.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/targeting/development_window_context/development_window_binding.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace browser_provider {

class BrowserDevelopmentWindowContextStore {
 public:
  // "directoryInvalid" (not absolute, or a NUL byte), "operationFailed" (the folder could not be made),
  // "directoryUnavailable" (missing, not a folder, a symbolic link), "directoryIdentityInvalid".
  static std::expected<BrowserDevelopmentWindowContextStore, BrowserDevelopmentWindowContextFailure> open(
      std::string_view directory, bool create);

  // "threadIDInvalid" unless the thread is a UUID; else its lower-case form and ".json".
  static std::expected<std::string, BrowserDevelopmentWindowContextFailure> fileName(std::string_view threadID);

  // Nothing when the thread has no file; "fileUnavailable", "fileIdentityInvalid", "schemaInvalid",
  // "invalid" (a member of the wrong type or range, a read or parse error).
  std::expected<std::optional<BrowserDevelopmentWindowBinding>, BrowserDevelopmentWindowContextFailure> load(
      std::string_view threadID) const;
  // "writeFailed" (no temporary file, an earlier binding untouched), "operationFailed" (the bytes not
  // written), "writeOutcomeUnknown" (sync or rename failed: the change may or may not last). No temporary
  // file is left behind.
  std::expected<void, BrowserDevelopmentWindowContextFailure> save(
      const BrowserDevelopmentWindowBinding& binding) const;
  // A thread without a file counts as removed; "clearFailed", "clearOutcomeUnknown".
  std::expected<void, BrowserDevelopmentWindowContextFailure> remove(std::string_view threadID) const;

 private:
  explicit BrowserDevelopmentWindowContextStore(foundation::UniqueDescriptor descriptor)
      : descriptor_(std::move(descriptor)) {}
  foundation::UniqueDescriptor descriptor_;
};

}  // namespace browser_provider
