#pragma once
// For the provider's program tests: the provider started on pipes, as the agent runtime starts it, with
// JSON-RPC lines written to it and read back, each read bounded.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

namespace browser_provider::program_testing {

class ProviderSession {
 public:
  // `program` with `arguments` and exactly `environment` ("NAME=value").
  ProviderSession(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {});

  // False when the provider no longer reads its input.
  bool send(const foundation::Json& message);
  bool sendLine(const std::string& line);
  void closeInput();

  // The next line of standard output as JSON ({"notJSON": line} for a line that is not); nothing at its
  // end or after `timeout`.
  std::optional<foundation::Json> receive(std::chrono::milliseconds timeout = foundation::testing::kWaitLimit);
  // Standard error up to its end.
  std::string errorText(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::optional<platform::ChildTermination> waitForExit(std::chrono::milliseconds timeout = foundation::testing::kWaitLimit);

  platform::ChildProcess& process() { return process_; }

  // initialize (with or without form elicitation) and notifications/initialized; false unless the
  // initialize request got a result.
  bool initialize(bool formElicitation = true);

 private:
  platform::ChildProcess process_;
  foundation::testing::PipeReader output_;
  foundation::testing::PipeReader error_;
};

// The member `name` of an object; nullptr for another value or a missing member.
const foundation::Json* member(const foundation::Json& value, std::string_view name);

// A tools/call of "run_browser" with `code` and a valid "_meta".
foundation::Json runBrowserCall(const foundation::Json& id, const std::string& code);

}  // namespace browser_provider::program_testing
