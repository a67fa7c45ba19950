#pragma once
// What a surface directive is computed for: the kind of surface that carries it, the context the
// target belongs to and the window snapshot it was computed from. Directives are templates over their
// target type, so the interface is a concept.
#include <concepts>
#include <cstddef>
#include <functional>

#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/combined_hash.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AttachedSurfaceKind, mascot, companion, permissionGuide);

// The context a surface target belongs to: an owner and one activation within it.
struct SurfaceTargetContextID {
  foundation::Uuid ownerID;
  foundation::Uuid activationID;
  friend bool operator==(const SurfaceTargetContextID&, const SurfaceTargetContextID&) = default;
};

// {"ownerID": UUID text, "activationID": UUID text}: both bare strings, both required.
foundation::Json toJSON(const SurfaceTargetContextID& id);
foundation::Decoded<SurfaceTargetContextID> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<SurfaceTargetContextID>);

template <class Target>
concept SurfaceDirectiveTarget = requires(const Target& target) {
  { Target::attachedSurfaceKind } -> std::convertible_to<AttachedSurfaceKind>;
  { target.targetContextID() } -> std::same_as<SurfaceTargetContextID>;
  { target.snapshotToken } -> std::convertible_to<WindowSnapshotToken>;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::SurfaceTargetContextID> {
  std::size_t operator()(const wayfern::SurfaceTargetContextID& id) const noexcept {
    return foundation::combinedHash(id.ownerID, id.activationID);
  }
};
