// The host program end to end: started by the stand-in extension peer as the browser starts it, from a
// package of the test's own whose manifest the test signs with the build's key.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/child_process.hpp"

namespace native_host {
namespace {

namespace fs = std::filesystem;
using foundation::testing::buildPath;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using namespace std::chrono_literals;

constexpr std::string_view kExtensionID = "abcdefghijklmnopabcdefghijklmnop";
constexpr std::string_view kProvider = "ai.corvane.talvo.browser-program-provider";

std::string fileDigest(const fs::path& path) {
  return foundation::sha256Hex(foundation::testing::readTestFile(path));
}

enum class ProviderListing { asProvider, notHardened, unlisted, signedByAnotherKey };

// A package holding a copy of the staged host, with a manifest signed by the build's key that lists the
// stand-in as the provider, or does not.
class TestPackage {
 public:
  explicit TestPackage(ProviderListing listing) {
    const fs::path helpers = root_.path() / "p" / "Contents" / "Helpers";
    fs::create_directories(helpers);
    fs::copy_file(buildPath("CT_STAGED_NATIVE_HOST"), host());
    std::string key = foundation::testing::readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    if (listing == ProviderListing::signedByAnotherKey) {
      // A key the host does not carry: nothing the manifest says may be trusted.
      const auto other = wayfern::generateCodeSigningKeyPair().value();
      key.assign(other.privateKey.begin(), other.privateKey.end());
      key.append(other.publicKey.begin(), other.publicKey.end());
    }
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    const std::vector<std::uint8_t> publicKey(key.begin() + 32, key.end());
    wayfern::VadedCodeSigningManifest manifest{wayfern::codeSigningTeamIdentifier(publicKey), {}};
    const std::string peerDigest = fileDigest(buildPath("CT_STAND_IN_EXTENSION_PEER"));
    manifest.entries.push_back({"Contents/Helpers/corvane-talvo-corvane-operator-native-host",
                                "ai.corvane.talvo.corvane-operator-native-host",
                                *wayfern::VadedRuntimeDigest::make(fileDigest(host())), true});
    manifest.entries.push_back({"stand-in-extension-peer",
                                listing == ProviderListing::unlisted ? "ai.corvane.talvo.other" : std::string(kProvider),
                                *wayfern::VadedRuntimeDigest::make(peerDigest), listing != ProviderListing::notHardened});
    const auto manifestPath = wayfern::packagedManifestOfHelper(host()).value();
    fs::create_directories(manifestPath.parent_path());
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package's manifest");
    }
  }
  fs::path host() const { return root_.path() / "p" / "Contents" / "Helpers" / "corvane-talvo-corvane-operator-native-host"; }
  // Short XDG homes: the socket path stays within its 103 bytes.
  fs::path cacheHome() const { return root_.path() / "c"; }
  fs::path dataHome() const { return root_.path() / "d"; }
  const fs::path& root() const { return root_.path(); }

  // What the host left in its directories: records and sockets.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    for (const auto& home : {cacheHome(), dataHome()}) {
      std::error_code error;
      for (const auto& entry : fs::recursive_directory_iterator(home, error)) {
        if (!entry.is_directory()) found.push_back(entry.path());
      }
    }
    return found;
  }

 private:
  TemporaryDirectory root_;
};

struct PeerRun {
  std::vector<std::string> lines;
  int status = -1;  // the stand-in's own

  bool has(std::string_view line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  // The first line starting with `prefix`, without it.
  std::string after(std::string_view prefix) const {
    for (const auto& line : lines) {
      if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return "<none>";
  }
  std::string text() const {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
  }
};

PeerRun runPeer(const TestPackage& package, std::string_view extensionScript, std::string_view clientScript = "") {
  std::string script(extensionScript);
  for (auto at = script.find("CLIENT"); at != std::string::npos; at = script.find("CLIENT")) {
    script.replace(at, 6, (package.root() / "client.txt").string());
  }
  writeTestFile(package.root() / "extension.txt", script);
  writeTestFile(package.root() / "client.txt", clientScript);
  auto peer = platform::ChildProcess::spawn(
      buildPath("CT_STAND_IN_EXTENSION_PEER"),
      {"--host", package.host().string(), "--extension-id", std::string(kExtensionID), "--script",
       (package.root() / "extension.txt").string()},
      {"HOME=" + package.root().string(), "XDG_CACHE_HOME=" + package.cacheHome().string(),
       "XDG_DATA_HOME=" + package.dataHome().string(), "LANG=C.UTF-8"});
  if (!peer) throw std::runtime_error("cannot start the stand-in extension peer");
  peer->closeStandardInput();
  std::string output;
  char buffer[4096];
  for (::ssize_t count; (count = ::read(peer->standardOutput(), buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(count));
  }
  PeerRun run;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  const auto ended = peer->waitForExit(60s);
  if (ended && *ended) run.status = (*ended)->status;
  return run;
}

constexpr std::string_view kReady =
    R"({"apiProtocolVersion":"1.0.0","clientVersion":"1.0.0","kind":"local:ready","softwareId":"com.corvane.dursabar","transportVersion":"1.0.0"})";

TEST(NativeHostProgram, EndsWithTheExactCodeOfWhatTheExtensionSentAndLeavesNothing) {
  const struct {
    std::string name;
    std::string script;
    std::string exit;
    std::string diagnostic;
  } cases[] = {
      {"input closed before any frame", "close\nend\n", "0", ""},
      {"a wrong software id", "hello {\"softwareId\":\"com.example.other\"}\nclose\nend\n", "21",
       "transport.SOFTWARE_ID_MISMATCH"},
      {"an old extension", "hello {\"extensionVersion\":\"1.0.4\"}\nend\n", "21", "transport.EXTENSION_UPDATE_REQUIRED"},
      {"a hello without its sizes", "hello {\"maxChunkBytes\":null}\nend\n", "21", "transport.INVALID_FRAME"},
      {"a message before the hello", "send {\"kind\":\"local:message\",\"message\":1}\nend\n", "21",
       "transport.HANDSHAKE_REQUIRED"},
      {"a header beyond the frame limit", "raw 01001000\nend\n", "23", "framedDescriptor.frameTooLarge"},
      {"an empty frame", "raw 00000000\nend\n", "23", "framedDescriptor.emptyFrame"},
      {"input ending inside a header", "raw 0500\nclose\nend\n", "23", "framedDescriptor.truncatedFrame"},
      {"chunks out of order", "hello\nread\nchunks m 4 1,0 {\"kind\":\"api:event\"}\nend\n", "21",
       "transport.INVALID_FRAME"},
      {"an extension message before any client", "hello\nread\nsend {\"kind\":\"local:message\",\"message\":{\"kind\":\"api:event\",\"subscriptionId\":\"s\"}}\nend\n",
       "22", "bridge.clientUnavailable"},
      {"a diagnostic line nobody reads", "close-stderr\nhello {\"softwareId\":\"x\"}\nend\n", "71", ""},
      {"the handshake and a quiet end", "hello\nexpect " + std::string(kReady) + "\nrecord\nclose\nend\n", "0", ""},
  };
  for (const auto& testCase : cases) {
    const TestPackage package(ProviderListing::asProvider);
    const auto run = runPeer(package, testCase.script);
    EXPECT_EQ(run.status, 0) << testCase.name << "\n" << run.text();
    EXPECT_EQ(run.after("exit "), testCase.exit) << testCase.name << "\n" << run.text();
    EXPECT_EQ(run.after("stderr "), testCase.diagnostic.empty()
                                        ? ""
                                        : "corvane-talvo-corvane-operator-native-host: " + testCase.diagnostic)
        << testCase.name;
    EXPECT_TRUE(package.leftovers().empty()) << testCase.name << ": " << package.leftovers().front();
  }
}

TEST(NativeHostProgram, LeavesARecordThatIsNoLongerItsOwnAndReportsTheCleanUpAfterTheLoopsCode) {
  const struct {
    std::string name;
    std::string script;
    std::string exit;
    std::string diagnostic;
  } cases[] = {
      {"only the clean-up failed", "hello\nread\nreplace-record\nclose\nend\n", "26", "bridge.discoveryCleanupFailed"},
      {"the loop and the clean-up failed", "hello\nread\nreplace-record\nsend []\nend\n", "21",
       "transport.INVALID_FRAME,bridge.discoveryCleanupFailed"},
  };
  for (const auto& testCase : cases) {
    const TestPackage package(ProviderListing::asProvider);
    const auto run = runPeer(package, testCase.script);
    EXPECT_EQ(run.after("exit "), testCase.exit) << testCase.name << "\n" << run.text();
    EXPECT_EQ(run.after("stderr "), "corvane-talvo-corvane-operator-native-host: " + testCase.diagnostic) << testCase.name;
    // The replacement stays; the socket, which is still the host's, is gone.
    const auto left = package.leftovers();
    ASSERT_EQ(left.size(), 1u) << testCase.name;
    EXPECT_EQ(left.front().extension(), ".json") << testCase.name;
  }
}

TEST(NativeHostProgram, PublishesItsRecordBeforeTheReadyFrameWithItsOwnProcessAndPrivateFiles) {
  const TestPackage package(ProviderListing::asProvider);
  // The record is looked for only after the ready frame has arrived.
  const auto run = runPeer(package, "hello\nexpect " + std::string(kReady) + "\nrecord\nclose\nend\n");
  const auto record = run.after("record ");
  EXPECT_NE(record.find("\"hostSigningIdentifier\":\"ai.corvane.talvo.corvane-operator-native-host\""), std::string::npos)
      << run.text();
  EXPECT_NE(record.find("\"socketPath\":\"" + (package.cacheHome() / "Corvane Talvo/Browser/NativeHostSockets/nh-").string()),
            std::string::npos)
      << record;
  EXPECT_EQ(run.after("exit "), "0");
}

TEST(NativeHostProgram, AdmitsOnlyTheListedHardenedProviderOfItsOwnUser) {
  const struct {
    std::string name;
    ProviderListing listing;
    std::string clientOptions;
    std::string diagnostic;
  } cases[] = {
      {"an unlisted program", ProviderListing::unlisted, "", "bridge.peerSignatureInvalid"},
      {"a manifest signed by another key", ProviderListing::signedByAnotherKey, "", "bridge.peerRequirementInvalid"},
      {"an entry without the hardened flag", ProviderListing::notHardened, "", "bridge.peerHardenedRuntimeMissing"},
      {"a preloaded library", ProviderListing::asProvider, " env=LD_PRELOAD=", "bridge.peerHardenedRuntimeMissing"},
      {"a library path", ProviderListing::asProvider, " env=LD_LIBRARY_PATH=/nonexistent", "bridge.peerHardenedRuntimeMissing"},
      {"another user", ProviderListing::asProvider, " as-user=65534", "bridge.peerUserMismatch"},
  };
  for (const auto& testCase : cases) {
    if (testCase.clientOptions.find("as-user") != std::string::npos && ::geteuid() != 0) continue;
    const TestPackage package(testCase.listing);
    const auto run = runPeer(package,
                             "hello\nread\nloosen\nclient CLIENT" + testCase.clientOptions + "\nclient-end\nend\n",
                             "hello\nexpect-end\n");
    EXPECT_TRUE(run.has("client: closed")) << testCase.name << "\n" << run.text();
    EXPECT_EQ(run.after("exit "), "22") << testCase.name << "\n" << run.text();
    EXPECT_EQ(run.after("stderr "), "corvane-talvo-corvane-operator-native-host: " + testCase.diagnostic)
        << testCase.name;
    EXPECT_TRUE(package.leftovers().empty()) << testCase.name;
  }
}

TEST(NativeHostProgram, RelaysARequestAndItsAnswerAndEndsWhenTheClientLeaves) {
  const TestPackage package(ProviderListing::asProvider);
  const auto run = runPeer(
      package,
      "hello\nread\nclient CLIENT\n"
      "expect {\"kind\":\"local:message\",\"message\":{\"kind\":\"api:ping\",\"requestId\":\"1\"}}\n"
      "send {\"kind\":\"local:message\",\"message\":{\"kind\":\"api:pong\",\"requestId\":\"1\",\"url\":\"https://a/b\"}}\n"
      "client-end\nend\n",
      "hello\nread\nrequest 1 {\"kind\":\"api:ping\"}\nread\n");
  EXPECT_EQ(run.status, 0) << run.text();
  EXPECT_NE(run.after("client: frame ").find("\"kind\":\"bridge:ready\""), std::string::npos) << run.text();
  const auto operatorFrame = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
    return line.find("bridge:operator") != std::string::npos;
  });
  ASSERT_NE(operatorFrame, run.lines.end()) << run.text();
  EXPECT_NE(operatorFrame->find(R"("message":{"kind":"api:pong","requestId":"1","url":"https://a/b"})"), std::string::npos);
  EXPECT_EQ(run.after("exit "), "22");
  EXPECT_EQ(run.after("stderr "), "corvane-talvo-corvane-operator-native-host: bridge.clientDisconnected");
  EXPECT_TRUE(package.leftovers().empty());
}

// A request longer than the extension's chunk reaches it over the real pipe as chunk frames of base64
// pieces, in order and the last one final, whose bytes join to the request's canonical text.
TEST(NativeHostProgram, CarriesALongRequestToTheExtensionInChunksOfItsCanonicalText) {
  const TestPackage package(ProviderListing::asProvider);
  const std::string filler(1'200'000, 'q');
  const auto run = runPeer(package,
                           "hello\nread\nclient CLIENT\nread\nread\nread\n"
                           "send {\"kind\":\"local:message\",\"message\":{\"kind\":\"api:result\",\"requestId\":\"1\"}}\n"
                           "client-end\nend\n",
                           "hello\nread\nrequest 1 {\"kind\":\"api:call\",\"payload\":\"" + filler + "\"}\nread\n");
  std::vector<foundation::Json> chunks;
  for (const auto& line : run.lines) {
    if (line.starts_with("frame ") && line.find("local:chunk") != std::string::npos) {
      chunks.push_back(foundation::readJson(std::string_view(line).substr(6)).value());
    }
  }
  ASSERT_EQ(chunks.size(), 3u) << run.text().substr(0, 2'000);
  std::string joined;
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    EXPECT_EQ(*chunks[index].find("sequence"), foundation::Json(static_cast<std::int64_t>(index)));
    EXPECT_EQ(*chunks[index].find("final"), foundation::Json(index == 2));
    EXPECT_EQ(*chunks[index].findString("messageId"), *chunks[0].findString("messageId"));
    joined += foundation::base64Decode(*chunks[index].findString("data")).value();
  }
  EXPECT_EQ(joined, R"({"kind":"api:call","payload":")" + filler + R"(","requestId":"1"})");
  EXPECT_NE(run.text().find(R"("message":{"kind":"api:result","requestId":"1"})"), std::string::npos);
  EXPECT_EQ(run.after("exit "), "22");
  EXPECT_TRUE(package.leftovers().empty());
}

TEST(NativeHostProgram, InputEndingWithARequestUnansweredIsADisconnectedTransport) {
  const TestPackage package(ProviderListing::asProvider);
  const auto run = runPeer(package,
                           "hello\nread\nclient CLIENT\n"
                           "expect {\"kind\":\"local:message\",\"message\":{\"kind\":\"api:ping\",\"requestId\":\"1\"}}\n"
                           "close\nend\nclient-end\n",
                           "hello\nread\nrequest 1 {\"kind\":\"api:ping\"}\nexpect-end\n");
  EXPECT_EQ(run.after("exit "), "22") << run.text();
  EXPECT_EQ(run.after("stderr "), "corvane-talvo-corvane-operator-native-host: bridge.nativeTransportDisconnected");
  EXPECT_TRUE(package.leftovers().empty());
}

}  // namespace
}  // namespace native_host
