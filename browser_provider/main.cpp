// corvane-talvo-browser-program-provider: the agent runtime's MCP server for browser programs, and, by its
// exact command line, their worker, the connection broker, the companion preflight and a development
// command. Workers are started from the file the kernel runs (/proc/self/exe), checked against the
// package's signed manifest.
#include <filesystem>
#include <string>
#include <vector>

#include "browser_provider/entry/browser_provider_composition.hpp"
#include "browser_provider/packaged_trust_anchor.hpp"
#include "browser_provider/entry/provider_browser_service.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "platform/broken_pipe_signal.hpp"

int main(int argc, char** argv) {
  // A reader that went away makes a write fail instead of ending the provider.
  platform::ignoreBrokenPipeSignal();
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  foundation::BlockingExecutor blocking(1);
  browser_provider::BrowserProviderComposition composition{
      browser_provider::providerEnvironment(platform::Environment::process(),
                                            browser_provider::developmentSwitchesBuilt()),
      [](const browser_provider::BrowserServiceSettings& settings) {
        return browser_provider::makeConnectedBrowserService(
            settings, wayfern::codeSigningTeamIdentifier(browser_provider::packagedCodeSigningPublicKey()));
      },
      browser_provider::packagedWorkerLaunch(executable, browser_provider::packagedCodeSigningPublicKey(), blocking)};
  return browser_provider::browserProgramProviderMain(
      arguments, browser_provider::browserProviderModes(std::move(composition)), STDOUT_FILENO, STDERR_FILENO);
}
