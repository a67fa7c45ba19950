#include "app/shared_values/agent_sandbox_policy.hpp"

#include <array>
#include <string_view>

#include "foundation/json/tagged_variant.hpp"

namespace wayfern {
namespace {

// The stored cases of a sandbox selection; a direct policy's cases are named as its sandbox modes.
constexpr std::string_view kPermissionProfileCase = "permissionProfile";
constexpr std::string_view kDirectCase = "direct";
constexpr std::array<std::string_view, 2> kSandboxSelectionCases{kPermissionProfileCase, kDirectCase};

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;  // clang before 17 does not deduce aggregates

foundation::Decoded<AgentDirectSandboxPolicy> readOnlyFromPayload(const foundation::Json& payload) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(payload));
  FOUNDATION_TRY(networkAccess, reader.required<bool>("networkAccess"));
  return AgentDirectSandboxPolicy::readOnly(networkAccess);
}

}  // namespace

AgentSandboxMode AgentDirectSandboxPolicy::sandboxMode() const {
  return std::visit(Overloaded{
                        [](const ReadOnly&) { return AgentSandboxMode::readOnly; },
                        [](const AgentWorkspaceWriteSandboxPolicy&) { return AgentSandboxMode::workspaceWrite; },
                        [](const DangerFullAccess&) { return AgentSandboxMode::dangerFullAccess; },
                    },
                    value_);
}

foundation::Json toJSON(const AgentDirectSandboxPolicy& policy) {
  const std::string_view name = foundation::caseName(policy.sandboxMode());
  return std::visit(Overloaded{
                        [name](const AgentDirectSandboxPolicy::ReadOnly& readOnly) {
                          return foundation::taggedCase(
                              name, foundation::JsonObjectWriter().set("networkAccess", readOnly.networkAccess).done());
                        },
                        [name](const AgentWorkspaceWriteSandboxPolicy& workspaceWrite) {
                          return foundation::taggedCase(name, foundation::unlabelledPayload(toJSON(workspaceWrite)));
                        },
                        [name](const AgentDirectSandboxPolicy::DangerFullAccess&) {
                          return foundation::taggedCase(name);
                        },
                    },
                    policy.value());
}

foundation::Decoded<AgentDirectSandboxPolicy> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<AgentDirectSandboxPolicy>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, foundation::caseNames<AgentSandboxMode>()));
  const auto mode = foundation::caseFromName<AgentSandboxMode>(tagged.name);
  if (mode == AgentSandboxMode::readOnly) {
    auto policy = readOnlyFromPayload(*tagged.payload);
    if (!policy) return std::unexpected(foundation::insideKey(std::move(policy).error(), tagged.name));
    return policy;
  }
  if (mode == AgentSandboxMode::workspaceWrite) {
    FOUNDATION_TRY(workspaceWrite, foundation::readUnlabelledPayload<AgentWorkspaceWriteSandboxPolicy>(tagged));
    return AgentDirectSandboxPolicy::workspaceWrite(std::move(workspaceWrite));
  }
  // A case without payload still holds an object; its members carry nothing.
  auto emptyPayload = foundation::JsonObjectReader::of(*tagged.payload);
  if (!emptyPayload) return std::unexpected(foundation::insideKey(std::move(emptyPayload).error(), tagged.name));
  return AgentDirectSandboxPolicy::dangerFullAccess();
}

foundation::Json toJSON(const AgentPermissionSandboxSelection& selection) {
  if (const auto* profile = selection.ifPermissionProfile()) {
    return foundation::taggedCase(kPermissionProfileCase, foundation::unlabelledPayload(toJSON(*profile)));
  }
  return foundation::taggedCase(kDirectCase, foundation::unlabelledPayload(toJSON(*selection.ifDirect())));
}

foundation::Decoded<AgentPermissionSandboxSelection> fromJSON(const foundation::Json& json,
                                                              foundation::JsonTag<AgentPermissionSandboxSelection>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, kSandboxSelectionCases));
  if (tagged.name == kPermissionProfileCase) {
    FOUNDATION_TRY(profile, foundation::readUnlabelledPayload<AgentPermissionProfileID>(tagged));
    return AgentPermissionSandboxSelection::permissionProfile(std::move(profile));
  }
  FOUNDATION_TRY(policy, foundation::readUnlabelledPayload<AgentDirectSandboxPolicy>(tagged));
  return AgentPermissionSandboxSelection::direct(std::move(policy));
}

}  // namespace wayfern
