#pragma once
// Where the application package is. The package is one self-contained directory:
//   <package>/Contents/MacOS/<executable>     the package's own program
//   <package>/Contents/Helpers/<executable>   helper programs that belong to the package
//   <package>/Contents/Helpers/<nested package>/Contents/...   helper packages of their own
//   <package>/Contents/Resources              what the package carries
//   <package>/Contents/Info.json              the information dictionary
// Programs find it from the path of their own executable.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/environment.hpp"

namespace platform {

class ApplicationPackage {
 public:
  explicit ApplicationPackage(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path contentsDirectory() const { return root_ / "Contents"; }
  std::filesystem::path executablesDirectory() const { return contentsDirectory() / "MacOS"; }
  std::filesystem::path resourcesDirectory() const { return contentsDirectory() / "Resources"; }
  std::filesystem::path helpersDirectory() const { return contentsDirectory() / "Helpers"; }
  std::filesystem::path informationDictionaryFile() const { return contentsDirectory() / "Info.json"; }

  friend bool operator==(const ApplicationPackage&, const ApplicationPackage&) = default;

 private:
  std::filesystem::path root_;
};

struct ApplicationPackageFailure {
  enum class Kind {
    executablePathUnreadable,   // /proc/self/exe could not be read
    executablePathNotCanonical, // not absolute, or with "." or ".." components
    notInsidePackage,
    testOverrideNotAbsolute,
  };

  Kind kind;
  std::filesystem::path path;  // the executable, /proc/self/exe, or the override's value
  int errorNumber = 0;

  std::string describe() const;
  friend bool operator==(const ApplicationPackageFailure&, const ApplicationPackageFailure&) = default;
};

// The package a program belongs to, and the outermost package around it (the application). They are
// the same package except for programs inside nested helper packages.
struct PackageLocation {
  ApplicationPackage own;
  ApplicationPackage main;
  friend bool operator==(const PackageLocation&, const PackageLocation&) = default;
};

// Derived from the shape of the path alone; the file system is not consulted.
std::expected<PackageLocation, ApplicationPackageFailure> locatePackages(const std::filesystem::path& executable);

// The test override: names the package root. Honoured only by test builds of this library.
inline constexpr const char* kTestPackageRootVariable = "CORVANE_TALVO_TEST_PACKAGE_ROOT";

// The packages of the running program, from /proc/self/exe (or the test override).
std::expected<PackageLocation, ApplicationPackageFailure> locateRunningPackages(
    const Environment& environment = Environment::process());
std::expected<ApplicationPackage, ApplicationPackageFailure> ownPackage(
    const Environment& environment = Environment::process());
std::expected<ApplicationPackage, ApplicationPackageFailure> mainPackage(
    const Environment& environment = Environment::process());

}  // namespace platform
