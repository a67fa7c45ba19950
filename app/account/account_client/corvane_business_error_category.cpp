#include "app/account/account_client/corvane_business_error_category.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using Category = CorvaneBusinessErrorCategory;

constexpr foundation::StringEnumTable<Category, 19> kTexts{{
    {Category::authenticationRequired, "authenticationRequired"},
    {Category::credentialInvalid, "credentialInvalid"},
    {Category::newPlanRequired, "newPlanRequired"},
    {Category::upgradeRequired, "upgradeRequired"},
    {Category::usageLimited, "usageLimited"},
    {Category::providerAccess, "providerAccess"},
    {Category::busy, "busy"},
    {Category::invalidRequest, "invalidRequest"},
    {Category::inputLimit, "inputLimit"},
    {Category::cancelled, "cancelled"},
    {Category::contentPolicy, "contentPolicy"},
    {Category::modelUnavailable, "modelUnavailable"},
    {Category::regionUnavailable, "regionUnavailable"},
    {Category::updateRequired, "updateRequired"},
    {Category::payment, "payment"},
    {Category::permission, "permission"},
    {Category::notFound, "notFound"},
    {Category::conflict, "conflict"},
    {Category::serviceFailure, "serviceFailure"},
}};

}  // namespace

std::string_view rawValue(CorvaneBusinessErrorCategory category) { return foundation::enumToString(kTexts, category); }

std::optional<CorvaneBusinessErrorCategory> corvaneBusinessErrorCategoryFromRawValue(std::string_view text) {
  return foundation::enumFromString(kTexts, text);
}

}  // namespace wayfern
