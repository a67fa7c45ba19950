#pragma once
// The conversation page as one browser setup command sees it: the page's thread, runtime and
// submission source, whether the command's document and the command itself are still current, and
// the one answer the command gets. The page's item implements it for each command it hands over;
// every member is called on the page's main context, and the awaitable ones come back to it.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <optional>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_page_failure.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class AgentRuntimeBusBrowserConnectionSetup;

class BrowserConnectionSetupPage {
 public:
  virtual ~BrowserConnectionSetupPage() = default;

  virtual std::optional<ThreadID> threadID() const = 0;
  // The composed runtime's bus, or why there is none.
  virtual std::expected<std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup>, AgentRuntimeCompositionFailure> runtime() const = 0;
  virtual AgentSubmissionSourceSnapshot submissionSourceSnapshot() const = 0;

  // The page's current document is the one the command came from.
  virtual bool documentIsCurrent() const = 0;
  // The document is current and the page's bridge still runs the command.
  virtual bool commandIsCurrent() const = 0;

  // The command's answer, addressed to its request id and document.
  virtual boost::asio::awaitable<void> deliverResult(VadedJSONValue result) = 0;
  virtual boost::asio::awaitable<void> sendFailure(BrowserConnectionSetupPageFailure failure) = 0;
};

}  // namespace wayfern
