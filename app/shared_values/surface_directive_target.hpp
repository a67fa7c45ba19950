#pragma once
// What a surface directive is computed for: the kind of surface that carries it, the context the
// target belongs to and the window snapshot it was computed from. Directives are templates over their
// target type, so the interface is a concept.
#include <concepts>
#include <cstddef>
#include <functional>

#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AttachedSurfaceKind, mascot, companion, permissionGuide);

// The context a surface target belongs to: an owner and one activation within it.
struct SurfaceTargetContextID {
  foundation::Uuid ownerID;
  foundation::Uuid activationID;
  friend bool operator==(const SurfaceTargetContextID&, const SurfaceTargetContextID&) = default;
};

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
    std::size_t seed = std::hash<foundation::Uuid>{}(id.ownerID);
    seed ^= std::hash<foundation::Uuid>{}(id.activationID) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};
