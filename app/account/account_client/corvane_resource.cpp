#include "app/account/account_client/corvane_resource.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<CorvaneResource, 5> kTexts{{
    {CorvaneResource::user, "user"},
    {CorvaneResource::membership, "membership"},
    {CorvaneResource::usage, "usage"},
    {CorvaneResource::refresh, "refresh"},
    {CorvaneResource::signOut, "signOut"},
}};

}  // namespace

std::string_view rawValue(CorvaneResource resource) { return foundation::enumToString(kTexts, resource); }

std::optional<CorvaneResource> corvaneResourceFromRawValue(std::string_view text) {
  return foundation::enumFromString(kTexts, text);
}

}  // namespace wayfern
