#include "app/companion/model/identity/companion_thread_association.hpp"

#include <array>
#include <string_view>

#include "foundation/json/tagged_variant.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 2> kAssociationCaseNames{"bound", "unbound"};

}  // namespace

std::optional<ThreadID> CompanionThreadAssociation::boundThreadID() const {
  if (const auto* isBound = std::get_if<bound>(&value)) return isBound->binding.threadID;
  return std::nullopt;
}

foundation::Json toJSON(const CompanionThreadAssociation& association) {
  if (const auto* isBound = std::get_if<CompanionThreadAssociation::bound>(&association.value)) {
    return foundation::taggedCase(kAssociationCaseNames[0], foundation::unlabelledPayload(toJSON(isBound->binding)));
  }
  return foundation::taggedCase(kAssociationCaseNames[1]);
}

foundation::Decoded<CompanionThreadAssociation> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<CompanionThreadAssociation>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, kAssociationCaseNames));
  if (tagged.name == kAssociationCaseNames[0]) {
    FOUNDATION_TRY(binding, foundation::readUnlabelledPayload<CompanionThreadBinding>(tagged));
    return CompanionThreadAssociation(CompanionThreadAssociation::bound{std::move(binding)});
  }
  FOUNDATION_TRY(object, foundation::readCaseObject(tagged));
  static_cast<void>(object);
  return CompanionThreadAssociation(CompanionThreadAssociation::unbound{});
}

}  // namespace wayfern
