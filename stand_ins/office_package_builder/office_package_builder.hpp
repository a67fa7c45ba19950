#pragma once
// The maker's office tools package, for tests and `./dev run`: the archive of the runtime in the Linux
// layout, the application's authoring resources the plugin is assembled from, and the release settings
// that pin all of it. Written from the package's description, not from the installer's code.
//
// The runtime tree holds the launcher "bin/office-tools", the plugin skeleton (three skills, plugin and
// marketplace records, "package.json", "provenance", "README.md"), three small programs at the signed
// executables' paths and the office application's ticket, the code manifest signed with the given
// Ed25519 key beside its detached signature, and "manifest.json" listing every other file with its
// size, mode and SHA-256. It is packed by GNU tar in sorted order with fixed times and owners and
// compressed single-threaded, so the same key gives the same bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace stand_ins {

inline constexpr std::string_view kOfficePackageVersion = "0.2.1";
// The launcher prints the font configuration it was given and each argument in brackets.
inline constexpr std::string_view kOfficeRuntimeLauncherText =
    "#!/bin/sh\necho \"FONTCONFIG_FILE=$FONTCONFIG_FILE\"\nfor argument in \"$@\"; do echo \"[$argument]\"; done\n";
// The user attribute "provenance" carries when asked for and the file system takes one.
inline constexpr std::string_view kOfficePackageAttributeName = "user.office-tools.origin";
inline constexpr std::string_view kOfficePackageAttributeValue = "stand-in";

struct OfficePackageRequest {
  std::filesystem::path output;     // what an earlier build wrote there is replaced; holds the packed trees too
  std::string platform;             // "linux-x86_64"
  std::vector<std::uint8_t> seed;   // the maker's Ed25519 private key (32 bytes)
  bool extendedAttribute = false;   // "provenance" carries kOfficePackageAttributeName, listed in the manifest
};

struct OfficePackage {
  std::filesystem::path runtime;    // <output>/package-tree/<top directory>: what the archive holds
  std::filesystem::path archive;    // <output>/office-tools-<version>-<platform>.tar.xz
  std::filesystem::path resources;  // <output>/resources: the application's authoring resources
  std::filesystem::path settings;   // <output>/release-settings.json
  bool extendedAttribute = false;   // whether the file system took the attribute asked for
};

// Throws std::runtime_error saying what failed.
OfficePackage buildOfficePackage(const OfficePackageRequest& request);

// "office-tools-<version>-<platform>": the archive's top directory and its file's stem.
std::string officeRuntimeDirectoryName(std::string_view platform);

}  // namespace stand_ins
