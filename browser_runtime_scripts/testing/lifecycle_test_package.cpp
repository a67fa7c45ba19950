// lifecycle-test-package: for the runtime scripts' tests, a copy of the staged lifecycle helper in a
// package whose manifest, signed with the build's key, lists it and the given programs (a stand-in of
// the application's service, say) under the given identifiers.
//
//   lifecycle-test-package <directory> [<program> <identifier>]...
//
// It prints {"helper": path, "sha256": digest} of the copy.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: lifecycle-test-package <directory> [<program> <identifier>]...\n");
    return 2;
  }
  try {
    std::vector<std::pair<std::filesystem::path, std::string>> programs;
    for (int index = 2; index + 1 < argc; index += 2) programs.emplace_back(argv[index], argv[index + 1]);
    const lifecycle_helper::testing::HelperPackage package(argv[1], programs);
    const foundation::Json printed(
        foundation::JsonObject{{"helper", package.helper()},
                               {"sha256", foundation::sha256Hex(foundation::testing::readTestFile(package.helper()))}});
    std::printf("%s\n", foundation::writeJson(printed).value().c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lifecycle-test-package: %s\n", error.what());
    return 1;
  }
}
