#pragma once
// For the live road's tests and benchmarks: a package of our staged host and provider signed with the
// build's key, Debian's chromium with the stand-in extension on a desktop session, and the registration
// through which chromium starts our host. Every folder lives below one root: "config", "data" and
// "cache" are the homes of chromium and of the host it starts.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider::live_road {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;

inline constexpr std::string_view kHostName = "com.corvane.zurirevi.dursabar";
inline constexpr std::string_view kExtensionOrigin = "chrome-extension://ilomnaempklgfckeanfnakhgpajhiabk/";
inline constexpr std::string_view kHostFileName = "corvane-talvo-corvane-operator-native-host";

// What `find` finds (an optional), asked again every 100 ms until `timeout`; nothing when it never does.
template <class Find>
auto firstWithin(std::chrono::milliseconds timeout, Find find) -> decltype(find()) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (auto found = find();; found = find()) {
    if (found || std::chrono::steady_clock::now() > deadline) return found;
    std::this_thread::sleep_for(100ms);
  }
}

// The build's signing key: 32 bytes of private key, then the public key.
struct BuildSigningKey {
  BuildSigningKey() {
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    privateKey.assign(key.begin(), key.begin() + 32);
    publicKey.assign(key.begin() + 32, key.end());
  }
  std::vector<std::uint8_t> privateKey;
  std::vector<std::uint8_t> publicKey;
};

// A package of the test's own: the staged host and provider in its helpers, and a manifest signed with
// the build's key listing the host and the one program the host lets in as the provider: this test
// program until `signForTheBroker`, the provider from then on.
struct TestPackage {
  explicit TestPackage(const fs::path& root)
      : host(root / "p" / "Contents" / "Helpers" / std::string(kHostFileName)),
        provider(host.parent_path() / fs::path(buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER")).filename()),
        manifestPath(wayfern::packagedManifestOfHelper(host).value()) {
    fs::create_directories(host.parent_path());
    for (const auto& [staged, copy] : {std::pair{buildPath("CT_STAGED_NATIVE_HOST"), host},
                                       {buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"), provider}}) {
      fs::copy_file(staged, copy);
      fs::permissions(copy, fs::perms(0755));
    }
    fs::create_directories(manifestPath.parent_path());
    sign("live-road-test", fs::read_symlink("/proc/self/exe"));
  }
  void signForTheBroker() { sign("Contents/Helpers/" + provider.filename().string(), provider); }

  void sign(const std::string& providerEntry, const fs::path& providerFile) const {
    const auto digest = [](const fs::path& file) {
      return *wayfern::VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(file)));
    };
    const wayfern::VadedCodeSigningManifest manifest{
        wayfern::codeSigningTeamIdentifier(key.publicKey),
        {{"Contents/Helpers/" + std::string(kHostFileName),
          std::string(native_host_discovery::kNativeHostSigningIdentifier), digest(host), true},
         {providerEntry, std::string(kBrowserProgramProviderSigningIdentifier), digest(providerFile), true}}};
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, key.privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package");
    }
  }
  wayfern::ExecutableIdentityCheck check() const { return {key.publicKey, manifestPath}; }
  std::string team() const { return wayfern::codeSigningTeamIdentifier(key.publicKey); }

  BuildSigningKey key;
  fs::path host;
  fs::path provider;
  fs::path manifestPath;
};

// chromium, headful on the test's desktop, with the stand-in extension, both site names on the loopback
// interface and every site in a process of its own. Its standard output is read away so it never blocks.
class LiveChromium {
 public:
  LiveChromium(const platform::testing::DesktopSession& session, const fs::path& root, const std::string& startURL) {
    std::vector<std::string> environment = session.clientEnvironment();
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                       {"XDG_CACHE_HOME", "cache"}}) {
      environment.push_back(std::string(name) + "=" + (root / folder).string());
    }
    std::vector<std::string> arguments = {"--no-first-run", "--no-default-browser-check",
                                          "--disable-background-networking", "--disable-component-update",
                                          "--disable-sync", "--password-store=basic", "--site-per-process",
                                          "--disable-popup-blocking",
                                          "--host-resolver-rules=" + stand_ins::FixturePagesServer::hostResolverRules(),
                                          "--load-extension=" + buildPath("STAND_IN_BROWSER_EXTENSION"),
                                          "--user-data-dir=" + (root / "config" / "chromium").string()};
    // chromium's sandbox refuses to run as root; as any other user it stays on.
    if (::geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.push_back(startURL);
    browser_.emplace(platform::ChildProcess::spawn("/usr/bin/chromium", arguments, environment,
                                                   platform::ProcessGroup::own,
                                                   platform::StandardErrorTarget::nullDevice)
                         .value());
    browser_->closeStandardInput();
    const int output = browser_->standardOutput();
    reader_ = std::thread([output] {
      char buffer[4096];
      while (::read(output, buffer, sizeof buffer) > 0) {
      }
    });
  }
  // The whole process group goes, helpers and hosts included, so the reader sees the pipe's end.
  ~LiveChromium() {
    ::kill(-browser_->processID(), SIGTERM);
    if (auto ended = browser_->waitForExit(15s); !ended || !*ended) ::kill(-browser_->processID(), SIGKILL);
    (void)browser_->waitForExit(15s);
    ::kill(-browser_->processID(), SIGKILL);
    reader_.join();
  }
  LiveChromium(const LiveChromium&) = delete;
  LiveChromium& operator=(const LiveChromium&) = delete;

 private:
  std::optional<platform::ChildProcess> browser_;
  std::thread reader_;
};

// chromium finds the host through the manifest in its profile's NativeMessagingHosts folder.
inline void registerHost(const fs::path& root, const fs::path& host) {
  const auto folder = root / "config" / "chromium" / "NativeMessagingHosts";
  fs::create_directories(folder);
  const JsonObject manifest{{"name", kHostName},
                            {"description", "Corvane Talvo native host"},
                            {"path", host.string()},
                            {"type", "stdio"},
                            {"allowed_origins", JsonArray{kExtensionOrigin}}};
  std::ofstream(folder / (std::string(kHostName) + ".json")) << foundation::writeJson(Json(manifest)).value();
}

}  // namespace browser_provider::live_road
