#pragma once
// The provider's modes as its program composes them: the MCP server over standard input and output with
// the worker coordinator and a browser service behind it, the worker mode, and the modes whose subsystems
// this provider does not have yet, which fail saying so. The browser service and the worker's executable
// are the composition's inputs, so a test program composes the same modes around a scripted service.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "browser_provider/entry/browser_program_provider_main.hpp"
#include "browser_provider/entry/provider_environment.hpp"
#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "browser_provider/service/browser_service.hpp"

namespace browser_provider {

struct BrowserProviderComposition {
  // The environment as the modes see it (providerEnvironment).
  platform::Environment environment;
  // The browser service of the MCP mode, made from the settings the entry read.
  std::function<std::shared_ptr<CorvaneZurireviBrowserService>(const BrowserServiceSettings&)> makeBrowserService;
  // The executable the coordinator starts workers of, and its check.
  BrowserProgramWorkerLaunch workerLaunch;
};

BrowserProviderModes browserProviderModes(BrowserProviderComposition composition);

// Workers of the provider at `executable`, checked against the manifest of the package it lies in, signed
// with `publicKey`; the executable is read on `blocking`, which outlives the launch.
BrowserProgramWorkerLaunch packagedWorkerLaunch(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> publicKey,
                                                foundation::BlockingExecutor& blocking);

}  // namespace browser_provider
