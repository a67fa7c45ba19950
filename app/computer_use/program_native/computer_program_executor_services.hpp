#pragma once
// ComputerProgramExecutorServices: the native service's operations as far as their executors are built.
// The accessibility observation runs the inspect executor (no queries) or the search executor (queries) on
// the window and names the elements it found by the aliases of the call's scope. The listings, reads,
// region reads and image descriptions answer "unavailable" until their executors exist.
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/program_native/computer_program_native_services.hpp"
#include "app/computer_use/search/search_executor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class ComputerProgramExecutorServices final : public ComputerProgramNativeServices {
 public:
  struct Parts {
    const MacOSComputerInspectExecutor& inspect;
    MacOSComputerSearchExecutor& search;
    ComputerElementIDAliasStore& aliases;
    platform::AccessibilityClient& client;
    platform::WindowListQueries& windows;
    const foundation::Clock& clock;
    foundation::BlockingExecutor& blocking;
  };

  explicit ComputerProgramExecutorServices(Parts parts) : parts_(parts) {}

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> perform(ComputerProgramServiceOperation operation,
                                                                 VadedJSONValue arguments,
                                                                 ComputerToolCallScope scope) override;
  boost::asio::awaitable<ComputerProgramNativeResult> observeAccessibility(
      VadedJSONValue arguments, ComputerToolCallScope scope, std::optional<foundation::Clock::TimePoint> deadline) override;

 private:
  Parts parts_;
};

}  // namespace wayfern
