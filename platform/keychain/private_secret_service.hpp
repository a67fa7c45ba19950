#pragma once
// For tests that talk to the Secret Service: including this header makes the test program re-execute
// itself, before main, under run_with_secret_service.sh in a session bus of the desktop session keeper's
// (platform/desktop/testing/keeper), so every run (every ctest case) has a private session bus and an
// unlocked scratch keyring, and no test ever touches the user's own keyring.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"

namespace platform::testing {

struct PrivateSecretServiceGuard {
  PrivateSecretServiceGuard() {
    if (std::getenv("CT_PRIVATE_SECRET_SERVICE") != nullptr) return;
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    // The keeper's session bus is a private one that activates no service of the machine's.
    std::vector<std::string> arguments{foundation::testing::buildPath("DESKTOP_SESSION_KEEPER_PATH"), "--no-display",
                                       "--", foundation::testing::buildPath("CT_SECRET_SERVICE_RUNNER")};
    constexpr std::size_t kProgram = 4;
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\0', start);
      arguments.push_back(all.substr(start, end - start));
      start = end == std::string::npos ? all.size() : end + 1;
    }
    char executable[4096];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0 && arguments.size() > kProgram) arguments[kProgram].assign(executable, static_cast<std::size_t>(length));
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    std::perror("cannot start the private Secret Service for the tests");
    std::abort();
  }
};

inline const PrivateSecretServiceGuard kPrivateSecretService;

}  // namespace platform::testing
