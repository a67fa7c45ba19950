#include "lifecycle_helper/registry/session_registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace lifecycle_helper {
namespace {

namespace fs = std::filesystem;
using foundation::testing::writeTestFile;

constexpr std::string_view kRegistryGeneration = "5b3c7a40-2f7e-4d1a-9c55-0e6f1d2a3b4c";
constexpr std::string_view kRegistrySession = "session-Alpha";
constexpr std::string_view kSocketUuid = "9f0e4c2a-7b1d-4e3f-8a6b-5c4d3e2f1a0b";
constexpr uid_t kOtherRegistryUser = 65534;

// A registry root R with R/sessions, both 0700, in a temporary directory.
class Registry {
 public:
  Registry() {
    fs::create_directories(sessions());
    ::chmod(root().c_str(), 0700);
    ::chmod(sessions().c_str(), 0700);
  }
  fs::path root() const { return directory_.path() / "lc.Ab12Cd34"; }
  fs::path sessions() const { return root() / "sessions"; }
  fs::path descriptorPath(std::string_view session = kRegistrySession) const {
    return sessions() / sessionDescriptorName(session);
  }
  std::string socketPath(std::string_view uuid = kSocketUuid) const {
    return root().string() + "/s-" + std::string(uuid) + ".sock";
  }
  std::string descriptor(std::string_view socket) const {
    return R"({"version":1,"generation":")" + std::string(kRegistryGeneration) + R"(","sessionId":")" +
           std::string(kRegistrySession) + R"(","socketPath":")" + std::string(socket) + R"("})";
  }
  void writeDescriptor(std::string_view bytes, mode_t mode = 0600) const {
    writeTestFile(descriptorPath(), bytes);
    ::chmod(descriptorPath().c_str(), mode);
  }
  auto find(std::string_view root) const { return findSessionEndpoint(root, kRegistryGeneration, kRegistrySession); }
  auto find() const { return find(root().string()); }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

TEST(SessionRegistry, DescriptorNameIsUnpaddedBase64UrlOfTheSessionDigest) {
  // SHA-256 of "abc" is ba7816bf...; its standard Base64 holds a "+" and a "/" and ends in "=".
  EXPECT_EQ(sessionDescriptorName("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0.json");
  EXPECT_EQ(sessionDescriptorName("abc").size(), 48u);
  EXPECT_NE(sessionDescriptorName("Session"), sessionDescriptorName("session"));
}

TEST(SessionRegistry, FindsTheSocketOfAValidDescriptorInEitherLetterCase) {
  for (const std::string_view uuid : {kSocketUuid, std::string_view("9F0E4C2A-7B1D-4E3F-8A6B-5C4D3E2F1A0B")}) {
    Registry registry;
    registry.writeDescriptor(registry.descriptor(registry.socketPath(uuid)));
    const auto found = registry.find();
    ASSERT_TRUE(found.has_value()) << lifecycle_protocol::reportedCode(found.error());
    EXPECT_EQ(*found, registry.socketPath(uuid));
  }
}

TEST(SessionRegistry, NoDescriptorIsNoEndpointAndNoFailure) {
  Registry registry;
  const auto found = registry.find();
  ASSERT_TRUE(found.has_value()) << lifecycle_protocol::reportedCode(found.error());
  EXPECT_FALSE(found->has_value());
}

TEST(SessionRegistry, DescriptorOfUpToTheFrameLimitLessOneByteIsRead) {
  Registry registry;
  std::string bytes = registry.descriptor(registry.socketPath());
  bytes.insert(bytes.size() - 1, std::string(65'535 - bytes.size(), ' '));
  registry.writeDescriptor(bytes);
  EXPECT_TRUE(registry.find().has_value());
}

struct TreeCase {
  std::string name;
  std::function<void(const Registry&)> arrange;
  std::string code;
};

TEST(SessionRegistry, RefusesATreeThatBreaksARule) {
  const std::vector<TreeCase> cases = {
      {"root missing", [](const Registry& r) { fs::remove_all(r.root()); }, "registryRootUnavailable"},
      {"root a file",
       [](const Registry& r) {
         fs::remove_all(r.root());
         writeTestFile(r.root(), "x");
       },
       "registryRootUnavailable"},
      {"root 0750", [](const Registry& r) { ::chmod(r.root().c_str(), 0750); }, "registryDirectoryInvalid"},
      {"root of another user",
       [](const Registry& r) { ::chown(r.root().c_str(), kOtherRegistryUser, kOtherRegistryUser); },
       "registryDirectoryInvalid"},
      {"sessions missing", [](const Registry& r) { fs::remove_all(r.sessions()); }, "registrySessionsUnavailable"},
      {"sessions a link",
       [](const Registry& r) {
         fs::rename(r.sessions(), r.root() / "real");
         fs::create_directory_symlink("real", r.sessions());
       },
       "registrySessionsUnavailable"},
      {"sessions 0701", [](const Registry& r) { ::chmod(r.sessions().c_str(), 0701); }, "registryDirectoryInvalid"},
      {"descriptor a link to a valid one",
       [](const Registry& r) {
         writeTestFile(r.root() / "elsewhere.json", r.descriptor(r.socketPath()));
         ::chmod((r.root() / "elsewhere.json").c_str(), 0600);
         fs::create_symlink(r.root() / "elsewhere.json", r.descriptorPath());
       },
       "descriptorOpenFailed"},
      {"descriptor a directory", [](const Registry& r) { fs::create_directory(r.descriptorPath()); },
       "descriptorIdentityInvalid"},
      {"descriptor a FIFO nobody writes", [](const Registry& r) { ::mkfifo(r.descriptorPath().c_str(), 0600); },
       "descriptorIdentityInvalid"},
      {"descriptor 0644", [](const Registry& r) { r.writeDescriptor(r.descriptor(r.socketPath()), 0644); },
       "descriptorIdentityInvalid"},
      {"descriptor of another user",
       [](const Registry& r) {
         r.writeDescriptor(r.descriptor(r.socketPath()));
         ::chown(r.descriptorPath().c_str(), kOtherRegistryUser, kOtherRegistryUser);
       },
       "descriptorIdentityInvalid"},
      {"descriptor empty", [](const Registry& r) { r.writeDescriptor(""); }, "descriptorIdentityInvalid"},
      {"descriptor at the frame limit", [](const Registry& r) { r.writeDescriptor(std::string(65'536, ' ')); },
       "descriptorIdentityInvalid"},
  };
  for (const auto& testCase : cases) {
    Registry registry;
    registry.writeDescriptor(registry.descriptor(registry.socketPath()));
    if (testCase.name.starts_with("descriptor")) fs::remove(registry.descriptorPath());
    testCase.arrange(registry);
    const auto found = registry.find();
    ASSERT_FALSE(found.has_value()) << testCase.name;
    EXPECT_EQ(lifecycle_protocol::reportedCode(found.error()), testCase.code) << testCase.name;
  }
}

struct ContentCase {
  std::string name;
  std::function<std::string(const Registry&)> content;
  std::string code;
};

TEST(SessionRegistry, RefusesADescriptorWhoseContentBreaksARule) {
  const auto withSocket = [](std::string socket) {
    return [socket](const Registry& r) { return r.descriptor(r.root().string() + socket); };
  };
  const std::string generation(kRegistryGeneration);
  const std::string session(kRegistrySession);
  const std::vector<ContentCase> cases = {
      {"not JSON", [](const Registry&) { return std::string("{\"version\":"); }, "invalidOrFailed"},
      {"an array", [](const Registry&) { return std::string("[]"); }, "schemaInvalid"},
      {"a fifth member",
       [](const Registry& r) {
         std::string text = r.descriptor(r.socketPath());
         return text.insert(1, R"("extra":0,)");
       },
       "schemaInvalid"},
      {"no socketPath",
       [&](const Registry&) {
         return R"({"version":1,"generation":")" + generation + R"(","sessionId":")" + session + R"("})";
       },
       "descriptorSchemaInvalid"},
      {"version a string",
       [&](const Registry& r) {
         return R"({"version":"1","generation":")" + generation + R"(","sessionId":")" + session +
                R"(","socketPath":")" + r.socketPath() + R"("})";
       },
       "invalidOrFailed"},
      {"version 2",
       [&](const Registry& r) {
         return R"({"version":2,"generation":")" + generation + R"(","sessionId":")" + session + R"(","socketPath":")" +
                r.socketPath() + R"("})";
       },
       "descriptorBindingMismatch"},
      {"an earlier generation",
       [&](const Registry& r) {
         return R"({"version":1,"generation":"00000000-2f7e-4d1a-9c55-0e6f1d2a3b4c","sessionId":")" + session +
                R"(","socketPath":")" + r.socketPath() + R"("})";
       },
       "descriptorBindingMismatch"},
      {"the generation in upper case",
       [&](const Registry& r) {
         return R"({"version":1,"generation":"5B3C7A40-2F7E-4D1A-9C55-0E6F1D2A3B4C","sessionId":")" + session +
                R"(","socketPath":")" + r.socketPath() + R"("})";
       },
       "descriptorBindingMismatch"},
      {"another session's id",
       [&](const Registry& r) {
         return R"({"version":1,"generation":")" + generation + R"(","sessionId":"session-alpha","socketPath":")" +
                r.socketPath() + R"("})";
       },
       "descriptorBindingMismatch"},
      {"socket in sessions", withSocket("/sessions/s-" + std::string(kSocketUuid) + ".sock"),
       "descriptorSocketInvalid"},
      {"socket without the s- prefix", withSocket("/" + std::string(kSocketUuid) + ".sock"), "descriptorSocketInvalid"},
      {"a 35-character UUID", withSocket("/s-" + std::string(kSocketUuid).substr(1) + ".sock"),
       "descriptorSocketInvalid"},
      {"a current-directory component", withSocket("/./s-" + std::string(kSocketUuid) + ".sock"),
       "descriptorSocketInvalid"},
      {"another suffix", withSocket("/s-" + std::string(kSocketUuid) + ".socket"), "descriptorSocketInvalid"},
      {"in another directory",
       [](const Registry& r) { return r.descriptor("/tmp/s-" + std::string(kSocketUuid) + ".sock"); },
       "descriptorSocketInvalid"},
  };
  for (const auto& testCase : cases) {
    Registry registry;
    registry.writeDescriptor(testCase.content(registry));
    const auto found = registry.find();
    ASSERT_FALSE(found.has_value()) << testCase.name;
    EXPECT_EQ(lifecycle_protocol::reportedCode(found.error()), testCase.code) << testCase.name;
  }
}

TEST(SessionRegistry, ASocketPathLongerThanTheAddressFieldIsFound) {
  Registry registry;
  const fs::path longRoot = registry.root() / std::string(120, 'r');
  fs::create_directories(longRoot / "sessions");
  ::chmod(longRoot.c_str(), 0700);
  ::chmod((longRoot / "sessions").c_str(), 0700);
  const std::string socket = longRoot.string() + "/s-" + std::string(kSocketUuid) + ".sock";
  ASSERT_GT(socket.size(), 108u);
  const fs::path file = longRoot / "sessions" / sessionDescriptorName(kRegistrySession);
  writeTestFile(file, registry.descriptor(socket));
  ::chmod(file.c_str(), 0600);
  const auto found = findSessionEndpoint(longRoot.string(), kRegistryGeneration, kRegistrySession);
  ASSERT_TRUE(found.has_value()) << lifecycle_protocol::reportedCode(found.error());
  EXPECT_EQ(found->value_or(""), socket);
}

TEST(SessionRegistry, OnlyThePathTextOfTheRootValueItselfPasses) {
  // The descriptor reaches R through a link to it: the directory is the same, the text is not.
  Registry registry;
  const fs::path link = registry.root().parent_path() / "link";
  fs::create_directory_symlink(registry.root(), link);
  registry.writeDescriptor(registry.descriptor(link.string() + "/s-" + std::string(kSocketUuid) + ".sock"));
  const auto found = registry.find();
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(lifecycle_protocol::reportedCode(found.error()), "descriptorSocketInvalid");

  // And a root given through that link is refused before anything is read.
  const auto throughLink = registry.find(link.string());
  ASSERT_FALSE(throughLink.has_value());
  EXPECT_EQ(lifecycle_protocol::reportedCode(throughLink.error()), "registryRootUnavailable");
}

}  // namespace
}  // namespace lifecycle_helper
