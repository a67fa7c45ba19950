// Writes the stand-in office tools package for the build:
//   stand-in-office-package-builder --signing-key <file> --platform <name> --output <directory>
// The key file holds a 32-byte Ed25519 private key followed by its public key (the build's signing key
// file); the output directory gets the archive, the authoring resources and "release-settings.json".
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "stand_ins/office_package_builder/office_package_builder.hpp"

namespace {

std::vector<std::uint8_t> seedOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != 64) throw std::runtime_error("the signing key " + file + " is not a 64-byte key pair");
  return {bytes.begin(), bytes.begin() + 32};
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string_view, std::string> options;
  for (int index = 1; index + 1 < argc; index += 2) options[argv[index]] = argv[index + 1];
  if (argc != 7 || !options.contains("--signing-key") || !options.contains("--platform") ||
      !options.contains("--output")) {
    std::fprintf(stderr,
                 "usage: stand-in-office-package-builder --signing-key <file> --platform <name> --output <dir>\n");
    return 2;
  }
  try {
    const auto package = stand_ins::buildOfficePackage(
        {.output = options["--output"], .platform = options["--platform"], .seed = seedOf(options["--signing-key"]),
         .extendedAttribute = true});
    std::printf("%s\n", package.archive.c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "stand-in-office-package-builder: %s\n", failure.what());
    return 1;
  }
  return 0;
}
