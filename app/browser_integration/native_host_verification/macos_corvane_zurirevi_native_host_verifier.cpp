#include "app/browser_integration/native_host_verification/macos_corvane_zurirevi_native_host_verifier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneZurireviNativeHostVerificationFailure;
using Result = std::expected<CorvaneZurireviNativeHostVerificationEvidence, Failure>;

constexpr std::size_t kHeaderBytes = 4'096;
constexpr std::string_view kMainApplicationLabel = "main application";

std::unexpected<Failure> fileUnavailable(std::string operation) {
  return std::unexpected(Failure::fileUnavailable({std::move(operation), errno}));
}

// The status number of a refusal's reason ("validation-status=-3008" gives -3008); 0 when it has none.
std::int32_t statusOf(const ExecutableIdentityRefusal& refusal) {
  const auto equals = refusal.reason.find('=');
  std::int32_t status = 0;
  if (equals != std::string::npos)
    std::from_chars(refusal.reason.data() + equals + 1, refusal.reason.data() + refusal.reason.size(), status);
  return status;
}

bool isTeamIdentifier(std::string_view team) {
  return team.size() == 10 &&
         std::ranges::all_of(team, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

bool sameFile(const struct stat& left, const struct stat& right) {
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

}  // namespace

MacOSCorvaneZurireviNativeHostVerifier::MacOSCorvaneZurireviNativeHostVerifier(
    std::filesystem::path applicationBundleURL, std::filesystem::path nativeHostURL,
    std::shared_ptr<const ExecutableIdentityCheck> identityCheck, HostSignatureCheck hostSignatureCheck)
    : applicationBundleURL_(std::move(applicationBundleURL)),
      nativeHostURL_(std::move(nativeHostURL)),
      identityCheck_(std::move(identityCheck)),
      hostSignatureCheck_(std::move(hostSignatureCheck)) {
  if (!hostSignatureCheck_) {
    hostSignatureCheck_ = [check = identityCheck_](int descriptor, const std::filesystem::path& file) {
      return check->verifyOpenFile(descriptor, file, kNativeHostExecutableName, kNativeHostCodeSigningIdentifier);
    };
  }
}

std::filesystem::path MacOSCorvaneZurireviNativeHostVerifier::packagedNativeHost(
    const std::filesystem::path& applicationBundleURL) {
  return applicationBundleURL.lexically_normal() / "Contents" / "Helpers" / kNativeHostExecutableName;
}

Result MacOSCorvaneZurireviNativeHostVerifier::verify() const {
  if (!applicationBundleURL_.is_absolute() || !nativeHostURL_.is_absolute() ||
      nativeHostURL_ != packagedNativeHost(applicationBundleURL_))
    return std::unexpected(Failure::invalidBundlePath());
  const char* host = nativeHostURL_.c_str();

  struct stat initial {};
  if (::lstat(host, &initial) != 0) return fileUnavailable("lstat");
  if (S_ISLNK(initial.st_mode)) return std::unexpected(Failure::symbolicLink());
  if (!S_ISREG(initial.st_mode)) return std::unexpected(Failure::notRegularFile());
  if (initial.st_uid != ::geteuid()) return std::unexpected(Failure::wrongOwner());
  if ((initial.st_mode & 0111) == 0) return std::unexpected(Failure::notExecutable());

  const foundation::UniqueDescriptor file(::open(host, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.isOpen()) return fileUnavailable("open");
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return fileUnavailable("fstat");
  if (!sameFile(opened, initial)) return std::unexpected(Failure::fileIdentityChanged());

  const auto head = readExecutableHead(file.get(), kHeaderBytes);
  const auto architecture = head ? readELFArchitecture(*head) : std::unexpected(ExecutableHeaderFailure::unreadable);
  if (!architecture) return std::unexpected(Failure::malformedMachO());
  const std::vector architectures{*architecture};
  if (*architecture != kThisProgramArchitecture) return std::unexpected(Failure::universalArchitecturesMissing(architectures));

  const auto team = identityCheck_->signingTeam(kMainApplicationLabel);
  if (!team) return std::unexpected(Failure::mainApplicationSignatureInvalid(statusOf(team.error())));
  if (!isTeamIdentifier(*team)) return std::unexpected(Failure::mainApplicationTeamUnavailable());

  const auto signature = hostSignatureCheck_(file.get(), nativeHostURL_);
  if (!signature) {
    const auto& refusal = signature.error();
    if (refusal.kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing)
      return std::unexpected(Failure::hardenedRuntimeMissing());
    if (refusal.reason.starts_with("requirement-status="))
      return std::unexpected(Failure::requirementCreationFailed(statusOf(refusal)));
    return std::unexpected(Failure::nativeHostSignatureInvalid(statusOf(refusal)));
  }

  struct stat last {};
  if (::lstat(host, &last) != 0) return fileUnavailable("final-lstat");
  if (!sameFile(last, initial)) return std::unexpected(Failure::fileIdentityChanged());

  return CorvaneZurireviNativeHostVerificationEvidence{std::string(kNativeHostCodeSigningIdentifier), architectures,
                                                       true, true, CorvaneZurireviBundledArtifactSource::applicationBundle};
}

}  // namespace wayfern
