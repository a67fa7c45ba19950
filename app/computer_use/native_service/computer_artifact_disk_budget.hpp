#pragma once
// The guard of every file computer use leaves in its artefact folder: only paths inside a category
// ("Captures" or "ScrollScans") folder of the artefact root, all writers of the user serialised through
// one lock file that is never waited for, an artefact folder bounded to 256 MiB and the volume kept at
// least 256 MiB free; the file is written atomically with mode 0600.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerArtifactDiskBudgetFailure {
  // `writeFailed`: admitted, but the file write itself failed.
  FOUNDATION_NAMED_NESTED_ENUM(Case, busy, accountingUnavailable, capacityExceeded, insufficientDiskSpace, writeFailed);
  Case kind = Case::accountingUnavailable;
  friend bool operator==(const ComputerArtifactDiskBudgetFailure&, const ComputerArtifactDiskBudgetFailure&) = default;
};

class ComputerArtifactDiskBudgeting {
 public:
  virtual ~ComputerArtifactDiskBudgeting() = default;
  // Blocks on the file system: call it off every strand.
  virtual std::expected<void, ComputerArtifactDiskBudgetFailure> admit(std::span<const std::uint8_t> bytes,
                                                                       const std::filesystem::path& file) = 0;
  // Runs `work` while holding the lock every admission takes, so that no writer of any process writes
  // meanwhile; `busy` at once when another holds it. Blocks on the file system like `admit`.
  virtual std::expected<void, ComputerArtifactDiskBudgetFailure> whileLocked(const std::function<void()>& work) = 0;
};

class ComputerArtifactFolderDiskBudget final : public ComputerArtifactDiskBudgeting {
 public:
  static constexpr std::uint64_t kArtifactFolderByteLimit = 268'435'456;
  static constexpr std::uint64_t kFreeSpaceReserve = 268'435'456;
  static constexpr std::size_t kEntryLimit = 16'384;

  // The bytes an unprivileged writer may still fill on the volume holding the path; nullopt when the
  // volume cannot be examined.
  using VolumeFreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
  static std::optional<std::uint64_t> statvfsFreeSpace(const std::filesystem::path& path);

  // `artifactRoot` holds the lock file and the category folders.
  explicit ComputerArtifactFolderDiskBudget(std::filesystem::path artifactRoot,
                                            VolumeFreeSpace freeSpace = statvfsFreeSpace);

  std::expected<void, ComputerArtifactDiskBudgetFailure> admit(std::span<const std::uint8_t> bytes,
                                                               const std::filesystem::path& file) override;
  std::expected<void, ComputerArtifactDiskBudgetFailure> whileLocked(const std::function<void()>& work) override;

  // The bytes of the regular files below `folder`; a link, another kind of file or more entries than the
  // limit make it unaccountable.
  static std::expected<std::uint64_t, ComputerArtifactDiskBudgetFailure> folderByteCount(const std::filesystem::path& folder);

 private:
  std::filesystem::path artifactRoot_;
  VolumeFreeSpace freeSpace_;
};

}  // namespace wayfern
