#pragma once
// What the routing of the computer program's native methods runs on but does not own: the accessibility
// observation of a window (inspect and search with element aliases) and the native service's tool-style
// operations (listings, reads, region reads, image descriptions, accessibility batches, window captures). Each answers like a
// dynamic tool or a native result; one not built yet answers "unavailable".
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/tool_values/computer_tool_outcome.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerProgramServiceOperation, listApplications, listWindows, relatedWindows, read, readRegion,
                      describeImages)

class ComputerProgramNativeServices {
 public:
  virtual ~ComputerProgramNativeServices() = default;

  virtual boost::asio::awaitable<ComputerToolOutcome> perform(ComputerProgramServiceOperation operation,
                                                              foundation::Json arguments,
                                                              const ComputerProgramNativeCallContext& context) = 0;

  // "inspect" without queries, a search with them; `deadline` bounds a search's first read.
  virtual boost::asio::awaitable<ComputerProgramNativeResult> observeAccessibility(
      foundation::Json arguments, const ComputerProgramNativeCallContext& context, std::optional<foundation::Clock::TimePoint> deadline) = 0;

  // "accessibility": a batch of actions on one window's elements, an action whether or not it succeeded.
  virtual boost::asio::awaitable<ComputerProgramNativeResult> runAccessibilityBatch(foundation::Json arguments,
                                                                                    const ComputerProgramNativeCallContext& context) = 0;

  // "captureScreenshot" ({"windowId"}) and, with `recognizeText`, "ocr": the window captured, its images
  // written, and answered with the target's image ("ocr": the recognised text alone).
  virtual boost::asio::awaitable<ComputerProgramNativeResult> captureForProgram(foundation::Json arguments, bool recognizeText,
                                                                                const ComputerProgramNativeCallContext& context) = 0;
};

// Every operation answers "unavailable": for a composition without the native service's executors.
class UnavailableComputerProgramNativeServices final : public ComputerProgramNativeServices {
 public:
  boost::asio::awaitable<ComputerToolOutcome> perform(ComputerProgramServiceOperation operation,
                                                      foundation::Json arguments,
                                                      const ComputerProgramNativeCallContext& context) override;
  boost::asio::awaitable<ComputerProgramNativeResult> observeAccessibility(
      foundation::Json arguments, const ComputerProgramNativeCallContext& context, std::optional<foundation::Clock::TimePoint> deadline) override;
  boost::asio::awaitable<ComputerProgramNativeResult> runAccessibilityBatch(foundation::Json arguments,
                                                                            const ComputerProgramNativeCallContext& context) override;
  boost::asio::awaitable<ComputerProgramNativeResult> captureForProgram(foundation::Json arguments, bool recognizeText,
                                                                        const ComputerProgramNativeCallContext& context) override;
};

}  // namespace wayfern
