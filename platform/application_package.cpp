#include "platform/application_package.hpp"

#include "foundation/text/errno_text.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSelfExecutableLink = "/proc/self/exe";

bool isCanonicalAbsolute(const fs::path& path) {
  if (!path.is_absolute() || !path.has_filename()) return false;
  for (const auto& component : path.relative_path()) {
    if (component.empty() || component == "." || component == "..") return false;
  }
  return true;
}

// `directory` is Contents/<name> of a package, and that package has a name of its own (not "/").
bool isContentsSubdirectory(const fs::path& directory, const char* name) {
  const fs::path contents = directory.parent_path();
  return directory.filename() == name && contents.filename() == "Contents" &&
         contents.parent_path().has_filename();
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

std::string ApplicationPackageFailure::describe() const {
  switch (kind) {
    case Kind::executablePathUnreadable:
      return "cannot read the running executable's path from " + quoted(path) + ": " + foundation::errnoText(errorNumber);
    case Kind::executablePathNotCanonical:
      return "the executable path " + quoted(path) +
             " is not absolute or contains \".\" or \"..\" components, so no package can be derived from it";
    case Kind::notInsidePackage:
      return "the executable " + quoted(path) +
             " is not inside an application package (expected <package>/Contents/MacOS/<executable> or "
             "<package>/Contents/Helpers/<executable>)";
    case Kind::testOverrideNotAbsolute:
      return std::string(kTestPackageRootVariable) + " must name an absolute package root, not " + quoted(path);
  }
  return "unknown application package failure";
}

std::expected<PackageLocation, ApplicationPackageFailure> locatePackages(const fs::path& executable) {
  if (!isCanonicalAbsolute(executable)) {
    return std::unexpected(ApplicationPackageFailure{ApplicationPackageFailure::Kind::executablePathNotCanonical,
                                                     executable});
  }
  const fs::path directory = executable.parent_path();
  if (!isContentsSubdirectory(directory, "MacOS") && !isContentsSubdirectory(directory, "Helpers")) {
    return std::unexpected(ApplicationPackageFailure{ApplicationPackageFailure::Kind::notInsidePackage, executable});
  }
  const fs::path own = directory.parent_path().parent_path();
  // A nested helper package sits directly in Contents/Helpers of the package around it.
  fs::path outermost = own;
  while (isContentsSubdirectory(outermost.parent_path(), "Helpers")) {
    outermost = outermost.parent_path().parent_path().parent_path();
  }
  return PackageLocation{ApplicationPackage(own), ApplicationPackage(outermost)};
}

std::expected<PackageLocation, ApplicationPackageFailure> locateRunningPackages(
    [[maybe_unused]] const Environment& environment) {
#ifdef CT_ALLOW_TEST_OVERRIDES
  if (const auto root = environment.value(kTestPackageRootVariable); root && !root->empty()) {
    const fs::path rootPath(*root);
    if (!rootPath.is_absolute()) {
      return std::unexpected(
          ApplicationPackageFailure{ApplicationPackageFailure::Kind::testOverrideNotAbsolute, rootPath});
    }
    return PackageLocation{ApplicationPackage(rootPath), ApplicationPackage(rootPath)};
  }
#endif
  std::error_code error;
  const fs::path executable = fs::read_symlink(kSelfExecutableLink, error);
  if (error) {
    return std::unexpected(ApplicationPackageFailure{ApplicationPackageFailure::Kind::executablePathUnreadable,
                                                     kSelfExecutableLink, error.value()});
  }
  return locatePackages(executable);
}

std::expected<ApplicationPackage, ApplicationPackageFailure> ownPackage(const Environment& environment) {
  auto location = locateRunningPackages(environment);
  if (!location) return std::unexpected(std::move(location).error());
  return std::move(location->own);
}

std::expected<ApplicationPackage, ApplicationPackageFailure> mainPackage(const Environment& environment) {
  auto location = locateRunningPackages(environment);
  if (!location) return std::unexpected(std::move(location).error());
  return std::move(location->main);
}

}  // namespace platform
