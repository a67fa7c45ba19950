#pragma once
// One thread's folder of the recovery archive, held open: every file operation goes through the folder's
// descriptor with names that are single path elements, so nothing can lead outside it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"
#include "relay/control/relay_control_state.hpp"

namespace relay {

class RecoveryThreadFolder {
 public:
  // Creates the directory with its missing parents and the thread folder (mode 0700 each) as needed.
  // Fails with "invalid recovery media scope" for a relative or empty directory or a thread id that
  // is not UUID-shaped, or with the file system's failure.
  static std::expected<RecoveryThreadFolder, std::string> open(const std::string& directory, const std::string& thread);

  // Succeeds when the named entry is a regular file (not followed through a link) holding exactly these
  // bytes; an entry of another kind, length or content is "recovery image archive conflict". An entry
  // that does not exist gives ENOENT as the error number.
  std::expected<void, std::string> verifySavedImage(const std::string& name, std::string_view bytes, int* missing) const;
  // Writes the bytes to a fresh temporary file (mode 0600), flushes it to stable storage and gives its name.
  std::expected<std::string, std::string> writeTemporary(std::string_view prefix, std::string_view bytes) const;
  // Links the final name to the temporary file; fails with EEXIST's text when the name is taken.
  std::expected<void, int> link(const std::string& temporary, const std::string& name) const;
  std::expected<void, std::string> rename(const std::string& temporary, const std::string& name) const;
  void remove(const std::string& name) const;

 private:
  explicit RecoveryThreadFolder(foundation::UniqueDescriptor folder) : folder_(std::move(folder)) {}
  foundation::UniqueDescriptor folder_;
};

// The directory, the thread id and the name joined with "/", made clean: redundant separators, "."
// and ".." elements resolved.
std::string recoveryArchivePath(std::string_view directory, std::string_view thread, std::string_view name);

}  // namespace relay
