#pragma once
// The agent's own tools, in the order the composite dispatcher asks them: the desktop program tool
// when the computer skill loaded, web research, image generation, the watch tool when the watch skill
// loaded, the companion successor and the office tools. Two parallel lists: the providers and the
// descriptions offered to the runtime. The office tools without the application's provider take their
// own calls and answer them `unavailable`.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/model_service/corvane_model_service_authentication.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class CompanionSuccessorAttachmentRelay;
class ComputerTargetWindowLivenessExecuting;
class CorvaneAccessTokenProviding;
class ImageGenerationExecuting;
class ImageGenerationReferencedFileAuthorizing;
class WebSearchExecuting;

// How the tools reach the maker's model service: its base URL, how requests carry the account's token,
// and the token's provider (none: never signed in, and every request answers that no credential is
// available).
struct AgentRuntimeModelServiceAccess {
  std::string baseURL;
  CorvaneModelServiceAuthentication authentication = CorvaneModelServiceAuthentication::legacyHeaders();
  std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider;
  // Trusted besides the system's roots: the stand-ins' test certificate authority; none in the application.
  std::optional<std::string> certificateAuthorityFile = std::nullopt;
  // The application's transfer thread the requests share; none: each client makes its own.
  std::shared_ptr<platform::http::HttpTransferThread> transfers = nullptr;
};

// What the web research tool is built with: the pool its documents are read on (required: a tool that
// could never read a document is no tool), the web search its calls send their searches to (none: the
// model service's, above) and how documents are fetched.
struct AgentRuntimeWebResearchInputs {
  foundation::BlockingExecutor& readers;  // outlives the tools
  std::shared_ptr<WebSearchExecuting> search = nullptr;
  WebResearchLoaderOptions loader = {};
};

// What the image tool works with: the executor of its requests, and the reference authoriser the bus
// keeps up to date with the turns.
struct AgentRuntimeImageGenerationParts {
  std::shared_ptr<ImageGenerationExecuting> executor;
  std::shared_ptr<const ImageGenerationReferencedFileAuthorizing> referenceAuthorizer;
};

struct AgentRuntimeToolSet {
  std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>> dispatchers;
  std::vector<VadedJSONValue> descriptions;
  // Where the companion runtime installs its successor handler; the successor tool asks it.
  std::shared_ptr<CompanionSuccessorAttachmentRelay> companionSuccessorAttachmentRelay;
  // The web searches of the web research tool, through the model service's search endpoint.
  std::shared_ptr<WebSearchExecuting> webSearch;
};

// `computerProgram`: the desktop program tool's provider, offered first when the computer skill loaded.
// `imageGeneration`: what the image tool hands its calls to.
// The watch tool's waits run on `clock`, which outlives the tools. The successor relay runs on
// `executor` and hands `targetWindowLiveness` to the companion runtime's handler; none: every successor
// call answers that the attachment is unavailable. The model-service executors run on `executor` too.
// `officeTools`: the provider of the office tools' one tool, which the application connects later.
AgentRuntimeToolSet composeAgentRuntimeToolSet(const std::set<AgentRuntimeFixedInstructions::Kind>& loadedKinds,
                                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> computerProgram,
                                               AgentRuntimeImageGenerationParts imageGeneration,
                                               foundation::Clock& clock, const boost::asio::any_io_executor& executor,
                                               std::shared_ptr<ComputerTargetWindowLivenessExecuting> targetWindowLiveness,
                                               const AgentRuntimeModelServiceAccess& modelService,
                                               AgentRuntimeWebResearchInputs webResearch,
                                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> officeTools = nullptr);

}  // namespace wayfern
