#pragma once
// ComputerProgramExecutorServices: the routing's services over the native service. The listings and
// element reads are the service's operations; the accessibility observation runs the service's inspect
// executor (no queries) or the search executor (queries) on the window and names the elements it found by
// the aliases of the call's scope; window captures are the service's, answered as image output; image
// descriptions are the service's, with the call's vision route; region reads are the service's scan-scrolls.
#include "app/computer_use/native_service/computer_native_service.hpp"
#include "app/computer_use/program_native/computer_program_native_services.hpp"
#include "app/computer_use/search/search_executor.hpp"

namespace wayfern {

class ComputerProgramExecutorServices final : public ComputerProgramNativeServices {
 public:
  struct Parts {
    ComputerNativeService service;
    MacOSComputerSearchExecutor& search;
  };

  explicit ComputerProgramExecutorServices(Parts parts) : parts_(std::move(parts)) {}

  boost::asio::awaitable<ComputerToolOutcome> perform(ComputerProgramServiceOperation operation,
                                                      foundation::Json arguments,
                                                      const ComputerProgramNativeCallContext& context) override;
  boost::asio::awaitable<ComputerProgramNativeResult> observeAccessibility(
      foundation::Json arguments, const ComputerProgramNativeCallContext& context, std::optional<foundation::Clock::TimePoint> deadline) override;
  boost::asio::awaitable<ComputerProgramNativeResult> runAccessibilityBatch(foundation::Json arguments,
                                                                            const ComputerProgramNativeCallContext& context) override;
  boost::asio::awaitable<ComputerProgramNativeResult> captureForProgram(foundation::Json arguments, bool recognizeText,
                                                                        const ComputerProgramNativeCallContext& context) override;

  const ComputerNativeService& service() const { return parts_.service; }

 private:
  Parts parts_;
};

}  // namespace wayfern
