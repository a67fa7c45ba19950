#pragma once
// The C++ source that gives the application the values of the package this build staged: the
// definitions of the generated functions of app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp.
#include <string>

#include "tools/stage_runtime_package/runtime_package_staging.hpp"

namespace wayfern::staging {

std::string packagedRuntimeSource(const StagedRuntimePackage& package);

// The source of a helper program's trust anchor: `<qualifiedName>()` returning the package's public key
// as a std::span<const std::uint8_t>, for a helper that checks its peers against the manifest. The key is
// made (or reused) before the helper is built, so the helper can be listed in the manifest it trusts.
std::string publicKeySource(const std::vector<std::uint8_t>& publicKey, std::string_view namespaceName,
                            std::string_view functionName);

}  // namespace wayfern::staging
