// The sign-in program as the application starts it: `status` with an empty store (program start to its
// one line and exit), and a whole login against the stand-in issuer driven by the test browser (program
// start to the stored credential and exit). Baseline: starting /bin/true the same way, in the same run.
// Runs under a private Secret Service, as the program's tests do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"
#include "foundation/testing/build_paths.hpp"

namespace {

const platform::testing::PrivateSecretServiceGuard privateSecretService;

std::vector<std::string> programEnvironment(const foundation::testing::TemporaryDirectory& home, const std::string& issuer) {
  std::vector<std::string> variables = {"HOME=" + home.path().string(), "LANG=en_US.UTF-8",
                                        "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                        "CORVANE_TALVO_TEST_VODIDUD_ISSUER=" + issuer};
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
  }
  return variables;
}

// Starts the program, hands each line to `onLine`, and waits for its end.
template <class OnLine>
void runOnce(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, OnLine onLine) {
  auto child = platform::ChildProcess::spawn(platform::ExecutableFile(program), arguments, environment);
  if (!child) {
    state.SkipWithError("the program did not start");
    return;
  }
  foundation::testing::PipeReader reader(child->standardOutput());
  while (auto line = reader.readLine()) onLine(*line);
  const auto ended = child->waitForExit(std::chrono::seconds(30));
  if (!ended || !*ended || (*ended)->status != 0) state.SkipWithError("the program failed");
}

// The goal's figure: `status` against /bin/true started the same way, side by side.
void StatusWithEmptyStoreAgainstBinTrue(benchmark::State& state) {
  foundation::testing::TemporaryDirectory home;
  const std::string homePath = (home.path() / "VodiDUD Login").string();
  const auto environment = programEnvironment(home, "http://127.0.0.1:9");
  wayfern::bench::timeSideBySide(
      state,
      [&] { runOnce(state, foundation::testing::buildPath("SIGNIN_PROGRAM_PATH"), {"status", homePath}, environment, [](const std::string&) {}); },
      [&] { runOnce(state, "/bin/true", {}, {}, [](const std::string&) {}); });
}
BENCHMARK(StatusWithEmptyStoreAgainstBinTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(100));

void BM_FullLoginToStoredCredential(benchmark::State& state) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {});
  foundation::testing::TemporaryDirectory home;
  const std::string homePath = (home.path() / "VodiDUD Login").string();
  const auto environment = programEnvironment(home, issuer.base_url());
  for (auto _ : state) {
    runOnce(state, foundation::testing::buildPath("SIGNIN_PROGRAM_PATH"), {"login", homePath}, environment, [](const std::string& line) {
      const auto record = foundation::readJson(line);
      if (record && record->findString("authorizationURL")) (void)stand_ins::browser_open(*record->findString("authorizationURL"));
    });
  }
}
BENCHMARK(BM_FullLoginToStoredCredential)->Unit(benchmark::kMillisecond);

}  // namespace
