#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

#include <utility>

namespace wayfern {
AgentRuntimeBusCore::AgentRuntimeBusCore(AgentRuntimeBusStrandBinding binding,
                                         const boost::asio::any_io_executor& executor,
                                         AgentRuntimeBusDependencies dependencies, std::size_t provenanceRecordLimit)
    : binding_(binding),
      launch_(binding, *this, std::move(dependencies.supervisor), *dependencies.clock),
      commands_(binding, executor, launch_.supervisor(), launch_.clock()),
      routes_(binding, std::move(dependencies.conversationShares.submissionProvenanceStore)),
      records_(binding,
               {.provenanceStore = routes_.provenanceStore(),
                .provenanceRecordLimit = provenanceRecordLimit,
                .turnTelemetryStore = std::move(dependencies.turnTelemetryStore),
                .recordedModelService =
                    AgentRuntimeThreadModelServices::recordedModelServiceReader(dependencies.conversationShares.conversationModelServices),
                .reportError = dependencies.reportError},
               routes_),
      toolCalls_(binding, *this, launch_.supervisor(), std::move(dependencies.reportError),
                 std::move(dependencies.dynamicToolDispatcher), std::move(dependencies.dynamicToolSpecs)),
      credentials_(binding, *this, launch_.clock(), std::move(dependencies.accessTokenProvider),
                   std::move(dependencies.corvaneAccounts)),
      serverRequests_(binding, *this, routes_, launch_.supervisor(), launch_.clock()),
      subscriptions_(binding, *this, routes_, commands_, launch_.clock()),
      modelServices_(binding, *this, launch_.clock(), std::move(dependencies.conversationShares.conversationModelServices),
                     std::move(dependencies.modelServices), records_.turnTelemetry().store()),
      prewarm_(binding, *this, launch_.clock(), std::move(dependencies.personalizationSnapshot)),
      mediaRecovery_(binding, *this, routes_, launch_.clock(), records_.errorTelemetry().reporter(),
                     std::move(dependencies.mediaRecoveryRelay), records_.provenanceStore(),
                     dependencies.applicationDescriptions),
      turns_(binding, *this,
             {.routes = routes_,
              .credentials = credentials_,
              .modelServices = modelServices_,
              .mediaRecovery = mediaRecovery_,
              .toolCalls = toolCalls_,
              .telemetry = records_.turnTelemetry(),
              .observers = launch_.observers(),
              .provenanceLedger = records_.provenanceLedger(),
              .provenanceStore = *records_.provenanceStore()},
             std::move(dependencies.imageGenerationReferenceAuthorizer), std::move(dependencies.visionServiceSelection),
             std::move(dependencies.applicationDescriptions)),
      threadCommands_(binding, *this,
                      {.modelServices = modelServices_,
                       .prewarm = prewarm_,
                       .toolCalls = toolCalls_,
                       .errorTelemetry = records_.errorTelemetry()},
                      std::move(dependencies.developerInstructions)) {}

AgentRuntimeBusCore::~AgentRuntimeBusCore() = default;

}  // namespace wayfern
