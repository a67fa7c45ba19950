#pragma once
// ComputerProgramDesktopNatives: the native methods of desktop programs on this X11 desktop. It opens
// its own connections to the X server and the accessibility bus, builds the executors, the native
// service and the router over them once, and serves the worker host through `routing` until it is
// destroyed; the runtime's stop (releaseAll) restores what accessibility enablement switched on,
// retires the element aliases and drops the open visual steps.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/computer_use/program_native/computer_target_operation_reporting.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "app/computer_use/screen_capture_prompting/screen_capture_permission_prompting.hpp"
#include "app/computer_use/vision/vision_route_exchanging.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/main_context_post.hpp"

namespace wayfern {

// Where image descriptions reach the vision model: the model service, through the exchange that brings
// the account's credential.
struct ComputerProgramVisionOptions {
  std::string modelServiceBaseURL;
  std::shared_ptr<VisionRouteExchanging> exchange;
};

struct ComputerProgramDesktopOptions {
  std::string displayName;        // ":0", say
  std::string sessionBusAddress;  // where the accessibility bus is found
  // Where the desktop's workspace and window handlers run.
  platform::MainContextPost post;
  // The XDG application directories programs may launch from, first the user's.
  std::vector<std::filesystem::path> applicationDirectories;
  // Set for launched applications on top of this process's own environment ("NAME=value").
  std::vector<std::string> launchEnvironment;
  std::expected<AgentApplicationDescriptionCatalog, AgentApplicationDescriptionCatalogFailure> applicationDescriptions =
      AgentApplicationDescriptionCatalog{};
  // The private folder of computer use's files ("Captures" and "ScrollScans" below it); none: no capture
  // is kept and regions are not scanned. Captures and scans an earlier run left there are swept when the
  // desktop opens.
  std::optional<std::filesystem::path> artifactRoot = std::nullopt;
  // None, or one without a base URL or exchange: every image description answers
  // "visionServiceUnavailable".
  std::optional<ComputerProgramVisionOptions> vision = std::nullopt;
  // Asks the user when a capture is refused for lack of access; none: the refusal is answered as it is.
  std::shared_ptr<ScreenCapturePermissionPrompting> screenCapturePermissionPrompter = nullptr;
  // Where the bound native calls of runtime turns are reported; none: they are not.
  std::shared_ptr<ComputerTargetOperationReporting> targetOperations = nullptr;
};

class ComputerProgramNativeRouter;
class ComputerProgramRouterNatives;

class ComputerProgramDesktopNatives {
 public:
  // The search actor runs on `executor`; blocking reads on `blocking`. Both, and `clock`, outlive it.
  static std::expected<std::shared_ptr<ComputerProgramDesktopNatives>, std::string> open(
      ComputerProgramDesktopOptions options, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
      foundation::BlockingExecutor& blocking);
  ~ComputerProgramDesktopNatives();
  ComputerProgramDesktopNatives(const ComputerProgramDesktopNatives&) = delete;
  ComputerProgramDesktopNatives& operator=(const ComputerProgramDesktopNatives&) = delete;

  // What the worker host routes the programs' native calls to; lives as long as this.
  ComputerProgramRouterNatives& routing();
  // The router behind it, for calls made without a worker.
  ComputerProgramNativeRouter& router();

  struct Stack;
  explicit ComputerProgramDesktopNatives(std::unique_ptr<Stack> stack);

 private:
  std::unique_ptr<Stack> stack_;
};

}  // namespace wayfern
