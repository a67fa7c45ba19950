#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

using BudgetCase = ComputerArtifactDiskBudgetFailure::Case;

std::unexpected<ComputerArtifactDiskBudgetFailure> budgetFailure(BudgetCase kind) {
  return std::unexpected(ComputerArtifactDiskBudgetFailure{kind});
}

// The first component below the root, when `file` lies at least three components below it.
std::optional<std::filesystem::path> artefactFolderOf(const std::filesystem::path& root, const std::filesystem::path& file) {
  const auto normalRoot = root.lexically_normal();
  const auto normalFile = file.lexically_normal();
  auto rootPart = normalRoot.begin();
  auto filePart = normalFile.begin();
  for (; rootPart != normalRoot.end() && !rootPart->empty(); ++rootPart, ++filePart) {
    if (filePart == normalFile.end() || *filePart != *rootPart) return std::nullopt;
  }
  std::vector<std::filesystem::path> below(filePart, normalFile.end());
  if (below.size() < 3) return std::nullopt;
  if (below[0] != "Captures" && below[0] != "ScrollScans") return std::nullopt;
  return normalRoot / below[0] / below[1];
}

// The budget's lock taken without waiting; the descriptor's closing releases it.
std::expected<foundation::UniqueDescriptor, ComputerArtifactDiskBudgetFailure> takeBudgetLock(const std::filesystem::path& root) {
  const auto lockPath = root / "artifact-budget.lock";
  foundation::UniqueDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.isOpen()) return budgetFailure(BudgetCase::accountingUnavailable);
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    return budgetFailure(errno == EWOULDBLOCK ? BudgetCase::busy : BudgetCase::accountingUnavailable);
  }
  return lock;
}

}  // namespace

ComputerArtifactFolderDiskBudget::ComputerArtifactFolderDiskBudget(std::filesystem::path artifactRoot,
                                                                   VolumeFreeSpace freeSpace)
    : artifactRoot_(std::move(artifactRoot)), freeSpace_(std::move(freeSpace)) {}

std::optional<std::uint64_t> ComputerArtifactFolderDiskBudget::statvfsFreeSpace(const std::filesystem::path& path) {
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
  std::uint64_t freeBytes = 0;
  if (__builtin_mul_overflow(std::uint64_t{volume.f_bavail}, std::uint64_t{volume.f_frsize}, &freeBytes)) {
    freeBytes = UINT64_MAX;
  }
  return freeBytes;
}

std::expected<std::uint64_t, ComputerArtifactDiskBudgetFailure> ComputerArtifactFolderDiskBudget::folderByteCount(
    const std::filesystem::path& folder) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  if (error || status.type() != std::filesystem::file_type::directory) return budgetFailure(BudgetCase::accountingUnavailable);
  std::filesystem::recursive_directory_iterator entries(folder, std::filesystem::directory_options::none, error);
  if (error) return budgetFailure(BudgetCase::accountingUnavailable);
  std::uint64_t total = 0;
  std::size_t count = 0;
  for (auto entry = entries; entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    if (error) return budgetFailure(BudgetCase::accountingUnavailable);
    if (++count > kEntryLimit) return budgetFailure(BudgetCase::accountingUnavailable);
    const auto type = entry->symlink_status(error).type();
    if (error) return budgetFailure(BudgetCase::accountingUnavailable);
    if (type == std::filesystem::file_type::directory) continue;
    if (type != std::filesystem::file_type::regular) return budgetFailure(BudgetCase::accountingUnavailable);
    const auto size = entry->file_size(error);
    if (error) return budgetFailure(BudgetCase::accountingUnavailable);
    if (size > kArtifactFolderByteLimit || total > kArtifactFolderByteLimit - size) {
      return budgetFailure(BudgetCase::capacityExceeded);
    }
    total += size;
  }
  if (error) return budgetFailure(BudgetCase::accountingUnavailable);
  return total;
}

std::expected<void, ComputerArtifactDiskBudgetFailure> ComputerArtifactFolderDiskBudget::admit(
    std::span<const std::uint8_t> bytes, const std::filesystem::path& file) {
  const auto folder = artefactFolderOf(artifactRoot_, file);
  if (!folder) return budgetFailure(BudgetCase::accountingUnavailable);
  std::error_code error;
  if (std::filesystem::symlink_status(folder->parent_path(), error).type() != std::filesystem::file_type::directory) {
    return budgetFailure(BudgetCase::accountingUnavailable);
  }
  const auto lock = takeBudgetLock(artifactRoot_);
  if (!lock) return std::unexpected(lock.error());
  // Closing the descriptor at every way out releases the lock.
  const auto existing = folderByteCount(*folder);
  if (!existing) return std::unexpected(existing.error());
  const std::uint64_t size = bytes.size();
  if (size > kArtifactFolderByteLimit || *existing > kArtifactFolderByteLimit - size) {
    return budgetFailure(BudgetCase::capacityExceeded);
  }
  const auto freeBytes = freeSpace_(artifactRoot_);
  if (!freeBytes) return budgetFailure(BudgetCase::accountingUnavailable);
  if (*freeBytes < size || *freeBytes - size < kFreeSpaceReserve) {
    return budgetFailure(BudgetCase::insufficientDiskSpace);
  }
  if (!foundation::writeFileAtomically(file, bytes, {.mode = 0600})) return budgetFailure(BudgetCase::writeFailed);
  return {};
}

std::expected<void, ComputerArtifactDiskBudgetFailure> ComputerArtifactFolderDiskBudget::whileLocked(
    const std::function<void()>& work) {
  const auto lock = takeBudgetLock(artifactRoot_);
  if (!lock) return std::unexpected(lock.error());
  work();
  return {};
}

}  // namespace wayfern
