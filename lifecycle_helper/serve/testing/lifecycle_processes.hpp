#pragma once
// For the modes' tests: the helper program and the stand-ins of its peers as real processes, a session
// registry in a temporary directory, and a package whose signed manifest lists the helper and the
// programs that stand in for its peers.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/process_descendants.hpp"

namespace lifecycle_helper::testing {

inline const std::string kTestGeneration = "6a1f0c2e-8d4b-4c3a-9e7f-1b2c3d4e5f60";
inline const std::string kTestNonce(64, 'a');
inline const std::string kProcessNonce = std::string(32, '0') + std::string(32, 'f');

inline std::string stagedHelper() { return foundation::testing::buildPath("CT_STAGED_BROWSER_LIFECYCLE"); }

// Exactly the nonce variables the helper reads.
inline std::vector<std::string> helperEnvironment() {
  return {"CORVANE_TALVO_LIFECYCLE_NONCE=" + kTestNonce, "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE=" + kProcessNonce};
}

struct HelperEnd {
  std::optional<int> status;  // nothing when a signal ended it
  std::string standardOutput;
  std::string standardError;
};

inline HelperEnd endOf(platform::ChildProcess& child, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  foundation::testing::PipeReader output(child.standardOutput());
  foundation::testing::PipeReader error(child.standardError());
  HelperEnd end{std::nullopt, output.readToEnd(limit).value_or("<no end>"),
                error.readToEnd(limit).value_or("<no end>")};
  const auto terminated = child.waitForExit(limit).value();
  if (terminated && terminated->kind == platform::ChildTermination::Kind::exited) end.status = terminated->status;
  return end;
}

// One run of the helper with `input` on standard input, then its end of input.
inline HelperEnd runHelper(const std::vector<std::string>& arguments, const std::string& input,
                           const std::vector<std::string>& environment = helperEnvironment()) {
  auto child = platform::ChildProcess::spawn(stagedHelper(), arguments, environment).value();
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t written = ::write(child.standardInput(), rest.data(), rest.size());
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  child.closeStandardInput();
  return endOf(child);
}

inline std::string expectedFailureLine(std::string_view code) {
  return "corvane-talvo-lifecycle:" + std::string(code) + "\n";
}

// A registry root R with R/sessions, both 0700, in a temporary directory.
class RegistryRoot {
 public:
  RegistryRoot() {
    std::filesystem::create_directories(root() / "sessions");
    ::chmod(root().c_str(), 0700);
    ::chmod((root() / "sessions").c_str(), 0700);
  }
  std::filesystem::path root() const { return directory_.path() / "lc.Q7rT2mZx"; }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

// A stand-in process reporting one JSON object a line on its standard output.
class ReportingProcess {
 public:
  ReportingProcess(const std::string& program, const std::vector<std::string>& arguments)
      : child_(platform::ChildProcess::spawn(program, arguments, helperEnvironment()).value()),
        reports_(child_.standardOutput()) {}

  // The next report; fails the test's expectation with an empty object when none comes in time.
  foundation::Json next(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto line = reports_.readLine(limit);
    if (!line) return foundation::Json(foundation::JsonObject{});
    return foundation::readJson(*line).value_or(foundation::Json(foundation::JsonObject{}));
  }
  // The next report holding `member`, skipping others.
  foundation::Json nextWith(std::string_view member, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (;;) {
      foundation::Json report = next(limit);
      if (report.find(member) != nullptr || report.ifObject()->empty()) return report;
    }
  }
  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(child_.standardInput(), bytes.data(), bytes.size());
  }
  void closeInput() { child_.closeStandardInput(); }
  platform::ChildProcess& child() { return child_; }

 private:
  platform::ChildProcess child_;
  foundation::testing::PipeReader reports_;
};

// A copy of the staged helper in a package whose manifest, signed with the build's key, lists it and the
// given programs under the given identifiers, all hardened.
class HelperPackage {
 public:
  HelperPackage(const std::filesystem::path& root,
                const std::vector<std::pair<std::filesystem::path, std::string>>& programs) {
    using foundation::testing::readTestFile;
    helper_ = root / "p" / "Contents" / "Helpers" / "corvane-talvo-browser-lifecycle";
    std::filesystem::create_directories(helper_.parent_path());
    std::filesystem::copy_file(stagedHelper(), helper_);
    const std::string key = readTestFile(foundation::testing::buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    const std::vector<std::uint8_t> publicKey(key.begin() + 32, key.end());
    wayfern::VadedCodeSigningManifest manifest{wayfern::codeSigningTeamIdentifier(publicKey), {}};
    const auto list = [&](const std::filesystem::path& program, const std::string& path,
                          const std::string& identifier) {
      const std::string digest = foundation::sha256Hex(readTestFile(program));
      manifest.entries.push_back({path, identifier, *wayfern::VadedRuntimeDigest::make(digest), true});
    };
    list(helper_, "Contents/Helpers/corvane-talvo-browser-lifecycle",
         std::string(lifecycle_protocol::kLifecycleHelperIdentifier));
    for (const auto& [program, identifier] : programs) {
      list(program, "Contents/Helpers/" + program.filename().string(), identifier);
    }
    const auto manifestPath = wayfern::packagedManifestOfHelper(helper_).value();
    std::filesystem::create_directories(manifestPath.parent_path());
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package's manifest");
    }
  }
  std::string helper() const { return helper_.string(); }

 private:
  std::filesystem::path helper_;
};

inline constexpr std::string_view kHookSession = "session-7";

// A serving helper whose parent is the stand-in, recorded in the registry for the session; `answers` are
// the parent's answers (stand_ins/lifecycle_parent).
class ServingParent {
 public:
  explicit ServingParent(std::string_view session, const std::string& answers = "[]", std::string timeout = "2000",
                         const std::string& helper = stagedHelper()) {
    std::ofstream(answersFile()) << answers;
    parent_.emplace(
        foundation::testing::buildPath("CT_STAND_IN_LIFECYCLE_PARENT"),
        std::vector<std::string>{"serve", "--helper", helper, "--root", registry_.root().string(), "--session",
                                 std::string(session), "--generation", kTestGeneration, "--trust", "signed",
                                 "--timeout-ms", timeout, "--answers", answersFile().string()});
    const foundation::Json started = parent_->nextWith("helperPid");
    helperPid_ = started.find("helperPid") ? static_cast<pid_t>(*started.find("helperPid")->ifInteger()) : 0;
    ready_ = parent_->nextWith("helper");
    const foundation::Json registered = parent_->nextWith("registered");
    socket_ = registered.findString("registered") ? *registered.findString("registered") : "";
  }
  // The serving helper still removes its files from the registry as it ends, after its parent: the
  // registry goes once both have ended, or it would be left half removed.
  ~ServingParent() {
    const platform::testing::ProcessWatch helper({{helperPid_, "helper"}});
    if (parent_) {
      (void)parent_->child().sendSignal(SIGKILL);
      (void)parent_->child().waitForExit(foundation::testing::kWaitLimit);
    }
    (void)helper.stillRunningAfter(foundation::testing::kWaitLimit);
  }
  ServingParent(const ServingParent&) = delete;
  ServingParent& operator=(const ServingParent&) = delete;
  std::filesystem::path root() const { return registry_.root(); }
  ReportingProcess& parent() { return *parent_; }
  const foundation::Json& ready() const { return ready_; }
  const std::string& socket() const { return socket_; }
  pid_t helperPid() const { return helperPid_; }
  // The next line the serving helper wrote to its parent.
  foundation::Json nextFrame() {
    const foundation::Json report = parent_->nextWith("helper");
    const std::string* line = report.findString("helper");
    return line ? foundation::readJson(*line).value_or(foundation::Json()) : foundation::Json();
  }
  // Closes the parent's input once the serving helper runs no connection thread, only its main thread,
  // parent reader and signal reader: a delivery has its answer a moment before its thread counts itself
  // off, and an end of input meanwhile still finds work outstanding.
  void closeInputWhenIdle() {
    const std::filesystem::path tasks = "/proc/" + std::to_string(helperPid_) + "/task";
    for (const auto giveUp = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
         std::chrono::steady_clock::now() < giveUp;) {
      std::error_code error;
      const auto count = std::distance(std::filesystem::directory_iterator(tasks, error), {});
      if (error || count <= 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    parent_->closeInput();
  }
  // How the serving helper ended, as the parent saw it.
  foundation::Json end() { return parent_->nextWith("stderr"); }

 private:
  std::filesystem::path answersFile() const { return registry_.root().parent_path() / "answers.json"; }

  RegistryRoot registry_;
  std::optional<ReportingProcess> parent_;
  foundation::Json ready_;
  std::string socket_;
  pid_t helperPid_ = 0;
};

}  // namespace lifecycle_helper::testing
