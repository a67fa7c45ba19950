#pragma once
// Why no agent runtime could be composed for this run of the application. The application shows it
// in place of the agent; the case says which step failed and carries that step's own failure.
#include <string>
#include <variant>

#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions_failure.hpp"
#include "app/agent_runtime/process/home/macos_vaded_home_location_failure.hpp"
#include "app/agent_runtime/process/launch/macos_vaded_corvane_configuration_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_COMPOSITION_FAILURE_CASES                                                        \
  ((vadedHomeLocation, MacOSVadedHomeLocationFailure))                                                 \
  ((fixedInstructions, AgentRuntimeFixedInstructionsFailure))                                          \
  ((applicationDescriptions, AgentApplicationDescriptionCatalogFailure))                               \
  /* Set by the application's start-up composition when the account services could not be composed. */ \
  ((corvaneAccount, CorvaneAccountCompositionFailure))                                                 \
  ((corvane, MacOSVadedCorvaneConfigurationFailure))                                                   \
  ((sidecar, VadedAppServerFailure))                                                                   \
  ((corvaneAccountDependenciesUnavailable))

class AgentRuntimeCompositionFailure {
 public:
  using Payload = std::variant<std::monostate, MacOSVadedHomeLocationFailure, AgentRuntimeFixedInstructionsFailure,
                               AgentApplicationDescriptionCatalogFailure, CorvaneAccountCompositionFailure,
                               MacOSVadedCorvaneConfigurationFailure, VadedAppServerFailure>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeCompositionFailure, AGENT_RUNTIME_COMPOSITION_FAILURE_CASES);

  // "sidecar(failure: agentModelCatalogInvalid)": the case and its failure's plain form.
  std::string plainText() const;
};

}  // namespace wayfern
