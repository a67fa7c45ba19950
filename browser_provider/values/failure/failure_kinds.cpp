#include "browser_provider/values/failure/failure_kinds.hpp"

#include "foundation/json/string_enum.hpp"

namespace browser_provider {

namespace {

constexpr foundation::StringEnumTable<BrowserDocumentIdentityField, 3> kDocumentIdentityFields{{
    {BrowserDocumentIdentityField::frameID, "frameId"},
    {BrowserDocumentIdentityField::loaderID, "loaderId"},
    {BrowserDocumentIdentityField::url, "url"},
}};

constexpr foundation::StringEnumTable<BrowserProgramConnectionSetupTargetScope, 2> kTargetScopes{{
    {BrowserProgramConnectionSetupTargetScope::general, "general"},
    {BrowserProgramConnectionSetupTargetScope::sourceChrome, "source_chrome"},
}};

}  // namespace

std::string_view wireForm(BrowserDocumentIdentityField field) {
  return foundation::enumToString(kDocumentIdentityFields, field);
}

std::optional<BrowserDocumentIdentityField> documentIdentityFieldFromWireForm(std::string_view text) {
  return foundation::enumFromString(kDocumentIdentityFields, text);
}

std::string_view wireForm(BrowserProgramConnectionSetupTargetScope scope) {
  return foundation::enumToString(kTargetScopes, scope);
}

std::optional<BrowserProgramConnectionSetupTargetScope> connectionSetupTargetScopeFromWireForm(std::string_view text) {
  return foundation::enumFromString(kTargetScopes, text);
}

}  // namespace browser_provider
