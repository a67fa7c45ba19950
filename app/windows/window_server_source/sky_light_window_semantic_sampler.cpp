#include "app/windows/window_server_source/sky_light_window_semantic_sampler.hpp"

#include <chrono>

namespace wayfern {
namespace {

using SemanticFailure = WindowSystemSemanticSnapshotFailure;
using SemanticPlain = WindowSystemSemanticSnapshotFailure::Plain;

SkyLightWindowSemanticSample bothUnavailable(WindowIdentity identity, const SemanticFailure& failure,
                                             WindowEvidence evidence) {
  return {identity, {failure}, {failure}, std::move(evidence)};
}

// The failure a membership reading other than exactly one space means, if any.
std::optional<SemanticFailure> membershipFailure(std::span<const std::uint64_t> spaces) {
  if (spaces.empty()) return SemanticFailure(SemanticPlain::windowHasNoAssociatedSpace);
  if (spaces.size() > 1) return SemanticFailure::windowHasMultipleAssociatedSpaces{static_cast<int>(spaces.size())};
  return std::nullopt;
}

template <class Value>
SkyLightSemanticReading<Value> readingOf(const SemanticQueryResult<Value>& result) {
  if (result) return {*result};
  return {result.error()};
}

template <class Value>
std::optional<WindowObservation> projectSemantic(std::optional<SkyLightSemanticReading<Value>>& stored,
                                                 const SkyLightSemanticReading<Value>& reading,
                                                 const SkyLightWindowSemanticSample& sample) {
  if (stored && *stored == reading) return std::nullopt;
  stored = reading;
  const auto fact = [&]() -> WindowObservedFact {
    if (const auto* failure = std::get_if<SemanticFailure>(&reading.value)) {
      if constexpr (std::is_same_v<Value, WindowFullscreen>) {
        return WindowObservedFact::unavailable{
            WindowObservedFactKind::fullscreen, WindowEvidenceSource::displaySystem,
            WindowSourceUnavailabilityReason::systemSemanticSnapshot{WindowSystemSemanticFact::fullscreen, *failure}};
      } else {
        return WindowObservedFact::unavailable{
            WindowObservedFactKind::spacePhase, WindowEvidenceSource::displaySystem,
            WindowSourceUnavailabilityReason::systemSemanticSnapshot{WindowSystemSemanticFact::desktopSpaceTransitionPhase,
                                                                    *failure}};
      }
    }
    if constexpr (std::is_same_v<Value, WindowFullscreen>) {
      return WindowObservedFact::fullscreen{std::get<Value>(reading.value)};
    } else {
      return WindowObservedFact::spacePhase{std::get<Value>(reading.value)};
    }
  }();
  return WindowObservation{sample.identity, fact, WindowEvidenceBundle(sample.evidence)};
}

}  // namespace

SkyLightWindowSemanticSampler::SkyLightWindowSemanticSampler(std::shared_ptr<platform::WindowSpaceOperations> operations,
                                                             foundation::BlockingExecutor& blocking)
    : serial_(std::make_shared<Serial>(std::move(operations))), blocking_(blocking) {}

boost::asio::awaitable<SkyLightWindowSemanticSample> SkyLightWindowSemanticSampler::takeSample(WindowIdentity identity) {
  auto sampling = takeSamples({identity});
  auto samples = co_await std::move(sampling);
  co_return std::move(samples.front());
}

boost::asio::awaitable<std::vector<SkyLightWindowSemanticSample>> SkyLightWindowSemanticSampler::takeSamples(
    std::vector<WindowIdentity> identities) {
  auto sampling = blocking_.run([serial = serial_, identities = std::move(identities)] {
    std::lock_guard lock(serial->oneAtATime);
    std::vector<SkyLightWindowSemanticSample> samples;
    samples.reserve(identities.size());
    for (const auto& identity : identities) samples.push_back(sampleNow(serial->bridge, identity));
    return samples;
  });
  co_return co_await std::move(sampling);
}

SkyLightWindowSemanticSample SkyLightWindowSemanticSampler::sampleNow(const SkyLightOperationBridge& bridge,
                                                                      WindowIdentity identity) {
  auto evidence = WindowEvidence::fresh(WindowEvidenceSource::displaySystem, WindowEvidenceReliability::corroborated,
                                        std::chrono::system_clock::now());
  const auto spaces = bridge.copySpaces(identity.windowID);
  if (!spaces) return bothUnavailable(identity, spaces.error(), std::move(evidence));
  return sample(bridge, identity, *spaces, std::move(evidence));
}

SkyLightWindowSemanticSample SkyLightWindowSemanticSampler::sample(const SkyLightOperationBridge& bridge,
                                                                   WindowIdentity identity,
                                                                   std::span<const std::uint64_t> spaces,
                                                                   WindowEvidence evidence) {
  if (auto failure = membershipFailure(spaces)) return bothUnavailable(identity, *failure, std::move(evidence));
  const std::uint64_t space = spaces.front();

  const auto fullscreen = readingOf(bridge.spaceType(space));
  const auto transform = bridge.spaceTransform(space);
  const auto spacePhase =
      transform ? readingOf(SemanticQueryResult<DesktopSpacePhase>(*transform == platform::SpaceTransform::identity()
                                                                       ? DesktopSpacePhase::stable
                                                                       : DesktopSpacePhase::transitioning))
                : readingOf(SemanticQueryResult<DesktopSpacePhase>(std::unexpected(transform.error())));

  const auto again = bridge.copySpaces(identity.windowID);
  if (!again) return bothUnavailable(identity, again.error(), std::move(evidence));
  if (auto failure = membershipFailure(*again)) return bothUnavailable(identity, *failure, std::move(evidence));
  if (again->front() != space) {
    return bothUnavailable(identity, SemanticFailure(SemanticPlain::spaceMembershipChangedDuringSample),
                           std::move(evidence));
  }
  return {identity, fullscreen, spacePhase, std::move(evidence)};
}

std::vector<WindowObservation> SkyLightWindowSemanticProjector::project(const SkyLightWindowSemanticSample& sample) {
  std::vector<WindowObservation> observations;
  if (auto observation = projectSemantic(fullscreen_, sample.fullscreen, sample)) {
    observations.push_back(std::move(*observation));
  }
  if (auto observation = projectSemantic(spacePhase_, sample.spacePhase, sample)) {
    observations.push_back(std::move(*observation));
  }
  return observations;
}

}  // namespace wayfern
