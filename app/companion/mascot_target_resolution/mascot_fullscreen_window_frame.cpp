#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wayfern {

namespace {

bool withinEdgeTolerance(double first, double second, double tolerance) {
  return std::fabs(first - second) <= tolerance;
}

GeometryRect unionOf(const GeometryRect& first, const GeometryRect& second) {
  const double left = std::min(first.minX(), second.minX());
  const double top = std::min(first.minY(), second.minY());
  return {left, top, std::max(first.maxX(), second.maxX()) - left, std::max(first.maxY(), second.maxY()) - top};
}

// Same process and layer as the seed, visible, with an area, and aligned with the seed left and right.
std::vector<OnScreenWindowCandidate> groupPool(const OnScreenWindowCandidate& seed,
                                               const OnScreenWindowOrderSnapshot& order, double tolerance) {
  const GeometryRect& seedRect = seed.frame.rect;
  std::vector<OnScreenWindowCandidate> pool;
  for (const OnScreenWindowCandidate& candidate : order.candidates) {
    const GeometryRect& rect = candidate.frame.rect;
    if (candidate.identity != seed.identity && candidate.identity.processID == seed.identity.processID &&
        candidate.layer == seed.layer && candidate.isOnScreen && candidate.alpha > 0 && rect.standardizedWidth() > 0 &&
        rect.standardizedHeight() > 0 && withinEdgeTolerance(rect.minX(), seedRect.minX(), tolerance) &&
        withinEdgeTolerance(rect.maxX(), seedRect.maxX(), tolerance)) {
      pool.push_back(candidate);
    }
  }
  return pool;
}

}  // namespace

std::expected<MascotFullscreenWindowFrameResolver, MascotFullscreenWindowFrameResolverConfigurationError>
MascotFullscreenWindowFrameResolver::create(double edgeTolerance) {
  if (!std::isfinite(edgeTolerance) || edgeTolerance < 0) {
    return std::unexpected(MascotFullscreenWindowFrameResolverConfigurationError::invalidEdgeTolerance{edgeTolerance});
  }
  return MascotFullscreenWindowFrameResolver(edgeTolerance);
}

MascotFullscreenWindowFrameResolution MascotFullscreenWindowFrameResolver::resolve(
    const OnScreenWindowCandidate& seed, const OnScreenWindowOrderSnapshot& order, double topLeftReferenceMaxY) const {
  using Resolution = MascotFullscreenWindowFrameResolution;
  using Failure = MascotFullscreenWindowFrameFailure;
  const double tolerance = edgeTolerance_;
  if (std::ranges::none_of(order.candidates, [&](const auto& c) { return c.identity == seed.identity; })) {
    return Resolution::unavailable{Failure::seedMissing{seed.identity}};
  }
  std::vector<WindowIdentity> members{seed.identity};
  GeometryRect group = seed.frame.rect;
  std::vector<OnScreenWindowCandidate> pool = groupPool(seed, order, tolerance);

  while (true) {
    std::vector<const OnScreenWindowCandidate*> upper;
    for (const OnScreenWindowCandidate& candidate : pool) {
      const GeometryRect& rect = candidate.frame.rect;
      if (rect.minY() < group.minY() && withinEdgeTolerance(rect.maxY(), group.minY(), tolerance))
        upper.push_back(&candidate);
    }
    if (upper.empty()) break;
    if (upper.size() > 1) {
      std::vector<WindowIdentity> candidates;
      for (const OnScreenWindowCandidate* candidate : upper) candidates.push_back(candidate->identity);
      return Resolution::unavailable{Failure::ambiguousUpperSurface{group.minY(), std::move(candidates)}};
    }
    const WindowIdentity added = upper.front()->identity;
    group = unionOf(group, upper.front()->frame.rect);
    members.push_back(added);
    std::erase_if(pool, [&](const auto& candidate) { return candidate.identity == added; });
  }

  for (const OnScreenWindowCandidate& candidate : pool) {
    const GeometryRect& rect = candidate.frame.rect;
    const bool aligned = withinEdgeTolerance(rect.minX(), group.minX(), tolerance) &&
                         withinEdgeTolerance(rect.maxX(), group.maxX(), tolerance);
    const bool inside = rect.standardizedHeight() < group.standardizedHeight() &&
                        rect.minY() >= group.minY() - tolerance && rect.maxY() <= group.maxY() + tolerance;
    const bool againstAnEdge = withinEdgeTolerance(rect.minY(), group.minY(), tolerance) ||
                               withinEdgeTolerance(rect.maxY(), group.maxY(), tolerance);
    if (aligned && inside && againstAnEdge) members.push_back(candidate.identity);
  }

  auto frame = toAppKitGlobalRect({group, WindowCoordinateSpace::windowServerGlobalTopLeft}, topLeftReferenceMaxY);
  if (!frame) return Resolution::unavailable{Failure::geometry{std::move(frame).error()}};
  const GeometryRect& seedRect = seed.frame.rect;
  const MascotFullscreenWindowFrameExtensions extensions{seedRect.minY() - group.minY(), seedRect.minX() - group.minX(),
                                                         group.maxX() - seedRect.maxX(),
                                                         group.maxY() - seedRect.maxY()};
  return Resolution::resolved{{*frame, std::move(members), extensions, order.evidence}};
}

MascotFullscreenWindowFrameSignature signature(const MascotFullscreenWindowFrameResolution& resolution) {
  using Signature = MascotFullscreenWindowFrameSignature;
  using FailureSignature = MascotFullscreenWindowFrameFailureSignature;
  using Failure = MascotFullscreenWindowFrameFailure;
  return std::visit(
      CaseVisitor{
          [](const MascotFullscreenWindowFrameResolution::resolved& resolved) -> Signature {
            return Signature::resolved{resolved.frame.memberIdentities, resolved.frame.extensionsFromSeed};
          },
          [](const MascotFullscreenWindowFrameResolution::unavailable& unavailable) -> Signature {
            const FailureSignature failure = std::visit(
                CaseVisitor{
                    [](const Failure::seedMissing& c) -> FailureSignature {
                      return FailureSignature::seedMissing{c.identity};
                    },
                    [](const Failure::ambiguousUpperSurface& c) -> FailureSignature {
                      return FailureSignature::ambiguousUpperSurface{c.candidates};
                    },
                    [](const Failure::geometry&) -> FailureSignature { return FailureSignature::geometry{}; },
                },
                unavailable.failure.value);
            return Signature::unavailable{failure};
          },
      },
      resolution.value);
}

}  // namespace wayfern
