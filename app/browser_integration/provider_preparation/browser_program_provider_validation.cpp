#include "app/browser_integration/provider_preparation/browser_program_provider_validation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

using Failure = MacOSBrowserProgramProviderPreparationFailure;
using Kind = Failure::Kind;

// An ELF header's e_ident and e_machine lie in the first 20 bytes; a little more is read for nothing.
constexpr std::size_t kHeaderBytes = 64;

bool sameTime(const timespec& left, const timespec& right) {
  return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

bool samePlaceAndSize(const struct stat& left, const struct stat& right) {
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino && left.st_size == right.st_size;
}

bool sameIdentity(const struct stat& left, const struct stat& right) {
  return samePlaceAndSize(left, right) && left.st_mode == right.st_mode && left.st_uid == right.st_uid &&
         sameTime(left.st_mtim, right.st_mtim) && sameTime(left.st_ctim, right.st_ctim);
}

std::string modeWord(const struct stat& status) { return fmt::format("mode={}", status.st_mode & 0xFFFF); }

std::expected<std::vector<ExecutableArchitecture>, ExecutableHeaderFailure> architecturesOf(int descriptor) {
  const auto head = readExecutableHead(descriptor, kHeaderBytes);
  if (!head) return std::unexpected(ExecutableHeaderFailure::unreadable);
  const auto architecture = readELFArchitecture(*head);
  if (!architecture) return std::unexpected(architecture.error());
  return std::vector{*architecture};
}

std::string refusalText(const ExecutableIdentityRefusal& refusal) {
  if (refusal.kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing)
    return fmt::format("hardenedRuntimeMissing({})", refusal.label);
  return fmt::format("codeSignatureInvalid({}, {})", refusal.label, refusal.reason);
}

}  // namespace

std::expected<BrowserProgramProviderValidation, Failure> validateBrowserProgramProviderExecutable(
    const ExecutableIdentityCheck& identityCheck, const std::filesystem::path& executable,
    const std::optional<std::string>& expectedSHA256, bool ownerRequired) {
  const ProviderSignatureCheck signatureCheck = [&identityCheck](int descriptor, const std::filesystem::path& file) {
    return identityCheck.verifyOpenFile(descriptor, file, kBrowserProgramProviderFileName,
                                        kBrowserProgramProviderIdentifier);
  };
  return validateBrowserProgramProviderExecutable(signatureCheck, executable, expectedSHA256, ownerRequired);
}

std::expected<BrowserProgramProviderValidation, Failure> validateBrowserProgramProviderExecutable(
    const ProviderSignatureCheck& signatureCheck, const std::filesystem::path& executable,
    const std::optional<std::string>& expectedSHA256, bool ownerRequired) {
  const std::string path = executable.lexically_normal().string();
  auto fail = [&path](Kind kind, std::string reason) {
    return std::unexpected(Failure{kind, path, std::move(reason)});
  };

  struct stat linkStatus {};
  if (::lstat(path.c_str(), &linkStatus) != 0) return fail(Kind::sourceMissing, fmt::format("lstat-errno={}", errno));
  if (S_ISLNK(linkStatus.st_mode)) return fail(Kind::sourceSymbolicLink, "symbolic-link");
  if (!S_ISREG(linkStatus.st_mode)) return fail(Kind::sourceNotRegular, modeWord(linkStatus));

  const foundation::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.isOpen()) return fail(Kind::sourceChangedDuringValidation, fmt::format("open-nofollow-errno={}", errno));
  struct stat initial {};
  if (::fstat(file.get(), &initial) != 0 || !samePlaceAndSize(initial, linkStatus) || !S_ISREG(initial.st_mode))
    return fail(Kind::sourceChangedDuringValidation, "initial-identity-mismatch");

  if (ownerRequired && initial.st_uid != ::geteuid())
    return fail(Kind::sourceOwnerMismatch, fmt::format("uid={}", initial.st_uid));
  if ((initial.st_mode & 0111) == 0) return fail(Kind::sourceNotExecutable, modeWord(initial));

  const auto digest = foundation::sha256HexOfOpenFile(file.get(), path);
  if (!digest) return fail(Kind::digestFailed, digest.error().describe());
  if (expectedSHA256 && *expectedSHA256 != *digest)
    return fail(Kind::digestFailed, fmt::format("expected={},actual={}", *expectedSHA256, *digest));

  const auto architectures = architecturesOf(file.get());
  if (!architectures) return fail(Kind::machOInvalid, std::string(foundation::caseName(architectures.error())));
  if (std::ranges::find(*architectures, kThisProgramArchitecture) == architectures->end())
    return fail(Kind::architectureMissing, fmt::format("missing={}", foundation::caseName(kThisProgramArchitecture)));

  const auto identity = signatureCheck(file.get(), path);
  if (!identity) {
    const bool hardened = identity.error().kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing;
    return fail(hardened ? Kind::hardenedRuntimeMissing : Kind::signatureInvalid, refusalText(identity.error()));
  }

  const auto finalDigest = foundation::sha256HexOfOpenFile(file.get(), path);
  if (!finalDigest)
    return fail(Kind::sourceChangedDuringValidation, "final-digest-failed:" + finalDigest.error().describe());
  struct stat finalStatus {};
  struct stat finalLinkStatus {};
  if (*finalDigest != *digest || ::fstat(file.get(), &finalStatus) != 0 || !sameIdentity(finalStatus, initial) ||
      ::lstat(path.c_str(), &finalLinkStatus) != 0 || !samePlaceAndSize(finalLinkStatus, initial) ||
      !S_ISREG(finalLinkStatus.st_mode))
    return fail(Kind::sourceChangedDuringValidation, "final-identity-or-digest-mismatch");

  return BrowserProgramProviderValidation{*digest, *architectures};
}

}  // namespace wayfern
