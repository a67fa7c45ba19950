#pragma once
// The turn's source window from a development binding instead of the application's socket, and the
// developer's command that lists windows, binds a thread to one and clears a binding. Built into
// development builds only: a release provider has neither.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "browser_provider/targeting/development_window_context/development_live_source.hpp"
#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "browser_provider/targeting/turn_source/turn_source_context_client.hpp"
#include "browser_provider/targeting/turn_source_readers.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

// Read afresh for every request: a binding made while the server runs counts at the next one. Unavailable
// with "developmentWindowBinding.notBound" for a thread without a binding, the failure's code for a
// binding that fails a check, "developmentWindowBinding.invalid" for anything else.
BrowserTurnSourceContextResolution resolveDevelopmentTurnSource(const BrowserDevelopmentWindowContextReader& reader,
                                                                const BrowserDevelopmentLiveDesktop& desktop,
                                                                const BrowserProgramToolCallContext& context);

// The bindings as the service's reader, checked against the X server `windows` reads.
class BrowserDevelopmentWindowBindingReader final : public BrowserTurnSourceContextReading {
 public:
  BrowserDevelopmentWindowBindingReader(BrowserDevelopmentWindowContextReader reader,
                                        std::shared_ptr<platform::WindowInventoryQueries> windows)
      : reader_(std::move(reader)), windows_(std::move(windows)) {}
  BrowserTurnSourceContextResolution resolveTurnSource(const BrowserProgramToolCallContext& context) const override {
    return resolveDevelopmentTurnSource(reader_, BrowserDevelopmentLiveDesktop(*windows_), context);
  }

 private:
  BrowserDevelopmentWindowContextReader reader_;
  std::shared_ptr<platform::WindowInventoryQueries> windows_;
};

// One window of the list as the command shows it; nothing for a window of another layer or one whose
// process has no identity or start time.
std::optional<foundation::JsonObject> makeDevelopmentWindowListEntry(const platform::RecordValue& record,
                                                                     const BrowserDevelopmentLiveDesktop& desktop);

// `list`, `bind <thread-uuid> <window-id>` or `clear <thread-uuid>` with the binding folder of the
// environment (`directory` absent when the variable is not set). Writes one compact JSON object with
// sorted keys and a newline to `output` and returns the exit status: 0 after a success, 1 after a printed
// failure. `desktop` is null when no X server could be reached. Nothing when even the failure could not be
// written.
std::optional<int> runDevelopmentWindowContextCommand(std::span<const std::string> arguments,
                                                      const std::optional<std::string>& directory,
                                                      const BrowserDevelopmentLiveDesktop* desktop, int output);

}  // namespace browser_provider
