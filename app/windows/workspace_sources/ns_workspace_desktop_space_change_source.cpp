#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"

#include <chrono>

#include "app/windows/observation_sources/main_executor_post.hpp"

namespace wayfern {

std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource> NSWorkspaceDesktopSpaceChangeSource::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<platform::WorkspaceEvents> workspace) {
  return std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource>(
      new NSWorkspaceDesktopSpaceChangeSource(std::move(mainExecutor), std::move(workspace)));
}

NSWorkspaceDesktopSpaceChangeSource::NSWorkspaceDesktopSpaceChangeSource(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<platform::WorkspaceEvents> workspace)
    : mainExecutor_(std::move(mainExecutor)), workspace_(std::move(workspace)) {}

boost::asio::awaitable<ObservationStream<DesktopSpaceChangeEvent>>
NSWorkspaceDesktopSpaceChangeSource::observeSpaceChanges() {
  const auto id = foundation::Uuid::random();
  std::weak_ptr<NSWorkspaceDesktopSpaceChangeSource> weakSource = weak_from_this();
  auto stream = makeObservationStream<DesktopSpaceChangeEvent>(
      foundation::StreamBuffering::all(), postingTo(mainExecutor_, [weakSource, id] {
        if (auto source = weakSource.lock()) source->removeSubscription(id);
      }));
  auto subscription = std::make_shared<WorkspaceSpaceSubscription>(
      id, workspace_, [weakSource, id](std::expected<void, DesktopSpaceChangeFailure> outcome) {
        if (auto source = weakSource.lock()) source->handle(id, std::move(outcome));
      });
  subscriptions_.add(id, subscription, stream);
  subscription->start();
  co_return stream;
}

void NSWorkspaceDesktopSpaceChangeSource::handle(const foundation::Uuid& id,
                                                 std::expected<void, DesktopSpaceChangeFailure> outcome) {
  auto stream = subscriptions_.stream(id);
  if (!stream) return;
  if (!outcome) {
    stream->yield(DesktopSpaceChangeEvent::sourceFailed{std::move(outcome.error())});
    stream->finish();
    return;
  }
  const auto observedAt = std::chrono::system_clock::now();
  auto evidence = WindowEvidence::fresh(WindowEvidenceSource::systemNotification,
                                        WindowEvidenceReliability::authoritative, observedAt);
  auto readingEvidence =
      WindowEvidence::fresh(WindowEvidenceSource::workspace, WindowEvidenceReliability::authoritative, observedAt);
  stream->yield(DesktopSpaceChangeEvent::changed{readFrontmostApplication(readingEvidence), std::move(evidence)});
}

DesktopSpaceFrontmostApplicationReading NSWorkspaceDesktopSpaceChangeSource::readFrontmostApplication(
    const WindowEvidence& evidence) {
  using Reading = DesktopSpaceFrontmostApplicationReading;
  using Reason = DesktopSpaceFrontmostApplicationUnavailableReason;
  const auto frontmost = workspace_->frontmostApplicationProcessID();
  if (!frontmost) return Reading::unavailable{Reason::noFrontmostApplication{}, evidence};
  if (*frontmost < 1) return Reading::unavailable{Reason::invalidProcessID{*frontmost}, evidence};
  return Reading::available{*frontmost, evidence};
}

void NSWorkspaceDesktopSpaceChangeSource::removeSubscription(const foundation::Uuid& id) { subscriptions_.remove(id); }

}  // namespace wayfern
