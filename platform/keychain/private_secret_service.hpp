#pragma once
// For tests that talk to the Secret Service: including this header makes the test program re-execute
// itself, before main, under run_with_secret_service.sh on a session bus of its own (dbus-run-session with
// the tests' bus configuration), so every run (every ctest case) has a private session bus and an
// unlocked scratch keyring, and no test ever touches the user's own keyring.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "platform/desktop/testing/session_bus_configuration.hpp"

namespace platform::testing {

struct PrivateSecretServiceGuard {
  PrivateSecretServiceGuard() {
    if (std::getenv("CT_PRIVATE_SECRET_SERVICE") != nullptr) return;
    // The run's scratch folder (the runner removes it): the keyring's home and the bus's configuration,
    // which starts no service of the machine's. The program keeps the display it was given.
    char scratch[] = "/tmp/private-secret-service-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) fail("cannot make the private Secret Service's scratch folder");
    const auto configuration = writeSessionBusConfiguration(scratch);
    if (!configuration) fail(configuration.error().c_str());
    ::setenv("CT_PRIVATE_SECRET_SERVICE", scratch, 1);
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments{"/usr/bin/dbus-run-session", "--config-file=" + configuration->string(), "--",
                                       foundation::testing::buildPath("CT_SECRET_SERVICE_RUNNER")};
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
    fail("cannot start the private Secret Service for the tests (dbus-run-session)");
  }

  [[noreturn]] static void fail(const char* what) {
    std::perror(what);
    std::abort();
  }
};

inline const PrivateSecretServiceGuard kPrivateSecretService;

}  // namespace platform::testing
