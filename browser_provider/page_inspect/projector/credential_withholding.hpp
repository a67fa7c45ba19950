#pragma once
// The accessibility nodes whose value texts an inspection withholds: credential inputs and every node below
// them, by node id (views into the nodes).
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_inspect/projector/page_inspect_model.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider::page_inspect {

std::unordered_map<std::string_view, PageInspectWithholding> withheldValueNodes(
    const std::vector<foundation::Json>& uniqueNodes, const PageInspectCredentialInputs& credentials);

}  // namespace browser_provider::page_inspect
