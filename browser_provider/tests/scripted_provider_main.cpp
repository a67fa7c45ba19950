// The provider's entry around a scripted browser service, for the program tests of what only a browser
// connection would bring about: a click that needs the user's approval. Its workers are the staged
// provider's, checked against the staged package's manifest, so the worker side is the real one.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/entry/browser_provider_composition.hpp"
#include "browser_provider/packaged_trust_anchor.hpp"
#include "browser_provider/service/scripted/scripted_browser_service.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace {

// "browser.page.click" needs the user's approval; every other call is echoed.
std::shared_ptr<browser_provider::CorvaneZurireviBrowserService> scriptedService() {
  auto service = std::make_shared<browser_provider::ScriptedBrowserService>();
  browser_provider::BrowserProgramActionApprovalRequest click;
  click.method = "browser.page.click";
  click.programSubcallID = "00000000-0000-4000-8000-000000000000";
  click.target = {"instance-1", "connection-1", 7};
  click.requiresConfirmation = true;
  click.operationDigest = std::string(64, 'c');
  click.message = "Click \"Send\" on example.test?";
  click.presentation = foundation::JsonObject{};
  service->script.approvals.emplace("browser.page.click", std::move(click));
  return service;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignoreBrokenPipeSignal();
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  const std::filesystem::path provider = foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER");
  foundation::BlockingExecutor blocking(1);
  browser_provider::BrowserProviderComposition composition{
      platform::Environment::process(),
      [](const browser_provider::BrowserServiceSettings&) { return scriptedService(); },
      browser_provider::packagedWorkerLaunch(provider, browser_provider::packagedCodeSigningPublicKey(), blocking)};
  return browser_provider::browserProgramProviderMain(
      arguments, browser_provider::browserProviderModes(std::move(composition)), STDOUT_FILENO, STDERR_FILENO);
}
