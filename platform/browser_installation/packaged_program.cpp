#include "platform/browser_installation/packaged_program.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace platform {
namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
// A package lists a few thousand files at most.
constexpr std::size_t kChecksumsMaximumBytes = 16 * 1024 * 1024;
constexpr std::size_t kReadChunk = 1 << 20;

std::unexpected<PackagedProgramFailure> refuse(PackagedProgramRefusal refusal, const std::filesystem::path& path) {
  return std::unexpected(PackagedProgramFailure{refusal, path.string()});
}

// Owned by root and writable by nobody else, with every folder above it alike.
std::expected<void, PackagedProgramFailure> checkOwnership(const std::filesystem::path& program,
                                                           const struct stat& status) {
  if (status.st_uid != 0) return refuse(PackagedProgramRefusal::programNotRootOwned, program);
  if ((status.st_mode & kWritableByOthers) != 0)
    return refuse(PackagedProgramRefusal::programWritableByOthers, program);
  for (auto folder = program.parent_path();; folder = folder.parent_path()) {
    struct stat folderStatus {};
    if (::lstat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) || folderStatus.st_uid != 0) {
      return refuse(PackagedProgramRefusal::folderNotRootOwned, folder);
    }
    if ((folderStatus.st_mode & kWritableByOthers) != 0) {
      return refuse(PackagedProgramRefusal::folderWritableByOthers, folder);
    }
    if (folder == folder.root_path()) return {};
  }
}

std::optional<std::string> md5HexOf(int descriptor) {
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    foundation::contractViolation("OpenSSL MD5 initialisation failed");
  }
  std::vector<unsigned char> buffer(kReadChunk);
  for (off_t offset = 0;;) {
    const auto count = ::pread(descriptor, buffer.data(), buffer.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count));
    offset += count;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  return foundation::lowercaseHex(std::span<const std::uint8_t>(digest.data(), length));
}

// The digest the list gives for `program`, or nothing.
std::optional<std::string> listedDigest(std::string_view list, std::string_view program) {
  const auto listed = program.substr(1);
  for (std::size_t begin = 0; begin < list.size();) {
    const auto end = std::min(list.find('\n', begin), list.size());
    const auto line = list.substr(begin, end - begin);
    constexpr std::size_t kDigestLength = 32;
    if (line.size() > kDigestLength + 2 && line.substr(kDigestLength, 2) == "  " &&
        line.substr(kDigestLength + 2) == listed) {
      return std::string(line.substr(0, kDigestLength));
    }
    begin = end + 1;
  }
  return std::nullopt;
}

std::expected<void, PackagedProgramFailure> verifyOpenProgram(const std::filesystem::path& program, int descriptor,
                                                              const struct stat& status,
                                                              const std::filesystem::path& checksums) {
  if (!S_ISREG(status.st_mode)) return refuse(PackagedProgramRefusal::programNotRegularFile, program);
  if (auto owned = checkOwnership(program, status); !owned) return owned;
  const auto list = foundation::readRegularFile(checksums, kChecksumsMaximumBytes, foundation::SymbolicLinks::refuse);
  if (!list) return refuse(PackagedProgramRefusal::checksumsUnavailable, checksums);
  if (auto owned = checkOwnership(checksums, list->status); !owned) {
    return refuse(PackagedProgramRefusal::checksumsUnavailable, checksums);
  }
  const auto expected = listedDigest(list->bytes, program.native());
  if (!expected) return refuse(PackagedProgramRefusal::programNotListed, program);
  const auto actual = md5HexOf(descriptor);
  if (!actual) return refuse(PackagedProgramRefusal::programUnreadable, program);
  if (*actual != *expected) return refuse(PackagedProgramRefusal::checksumMismatch, program);
  return {};
}

}  // namespace

std::string PackagedProgramFailure::describe() const {
  return std::string(foundation::caseName(refusal)) + ": " + path;
}

std::expected<void, PackagedProgramFailure> verifyPackagedProgram(const std::filesystem::path& program,
                                                                  const std::filesystem::path& checksums) {
  if (!program.is_absolute()) return refuse(PackagedProgramRefusal::pathNotAbsolute, program);
  const foundation::UniqueDescriptor descriptor(::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat status {};
  if (!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0) {
    return refuse(PackagedProgramRefusal::programUnreadable, program);
  }
  return verifyOpenProgram(program, descriptor.get(), status, checksums);
}

namespace {

// The process's program as the kernel holds it, open, once it is proven to be the file at `program`.
std::expected<std::pair<foundation::UniqueDescriptor, struct stat>, PackagedProgramFailure> openProcessProgram(
    std::int32_t processID, const std::filesystem::path& program) {
  if (!program.is_absolute()) return refuse(PackagedProgramRefusal::pathNotAbsolute, program);
  // Whatever lies at its path now.
  const auto running = "/proc/" + std::to_string(processID) + "/exe";
  foundation::UniqueDescriptor descriptor(::open(running.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0) {
    return refuse(PackagedProgramRefusal::programUnreadable, running);
  }
  struct stat atPath {};
  if (::lstat(program.c_str(), &atPath) != 0 || atPath.st_dev != status.st_dev || atPath.st_ino != status.st_ino) {
    return refuse(PackagedProgramRefusal::processProgramDiffers, program);
  }
  return std::pair{std::move(descriptor), status};
}

}  // namespace

std::expected<void, PackagedProgramFailure> verifyProcessRunsPackagedProgram(std::int32_t processID,
                                                                             const std::filesystem::path& program,
                                                                             const std::filesystem::path& checksums) {
  auto opened = openProcessProgram(processID, program);
  if (!opened) return std::unexpected(opened.error());
  return verifyOpenProgram(program, opened->first.get(), opened->second, checksums);
}

std::expected<void, PackagedProgramFailure> verifyProcessRunsSystemProgram(std::int32_t processID,
                                                                           const std::filesystem::path& program) {
  auto opened = openProcessProgram(processID, program);
  if (!opened) return std::unexpected(opened.error());
  if (!S_ISREG(opened->second.st_mode)) return refuse(PackagedProgramRefusal::programNotRegularFile, program);
  return checkOwnership(program, opened->second);
}

}  // namespace platform
