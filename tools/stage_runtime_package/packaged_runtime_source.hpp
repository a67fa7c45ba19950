#pragma once
// The C++ source that gives the application the values of the package this build staged: the
// definitions of the generated functions of app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp.
#include <string>

#include "tools/stage_runtime_package/runtime_package_staging.hpp"

namespace wayfern::staging {

std::string packagedRuntimeSource(const StagedRuntimePackage& package);

}  // namespace wayfern::staging
