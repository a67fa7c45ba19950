#pragma once
// What the dialog guard does with a browser call, by its method name: calls that read a page start
// dialog observation of their tab; calls that change it are also refused while a dialog is open there.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace browser_provider {

// unguarded: neither observed nor refused. tabsClose: a side effect whose tab is named by "tabId".
FOUNDATION_NAMED_ENUM(BrowserDialogGuardRole, unguarded, observeOnly, sideEffect, tabsClose)

BrowserDialogGuardRole dialogGuardRole(std::string_view method);

}  // namespace browser_provider
