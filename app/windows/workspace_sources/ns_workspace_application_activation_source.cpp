#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"

#include <chrono>

#include "app/windows/observation_sources/main_executor_post.hpp"

namespace wayfern {
namespace {

WindowEvidence activationEvidence() {
  return WindowEvidence::fresh(WindowEvidenceSource::workspace, WindowEvidenceReliability::authoritative,
                               std::chrono::system_clock::now());
}

std::expected<std::int32_t, ApplicationActivationFailure> frontmostProcessOf(platform::WorkspaceEvents& workspace) {
  const auto frontmost = workspace.frontmostApplicationProcessID();
  if (!frontmost) return std::unexpected(ApplicationActivationFailure::frontmostApplicationUnavailable{});
  if (*frontmost <= 0) return std::unexpected(ApplicationActivationFailure::invalidProcessID{*frontmost});
  return *frontmost;
}

}  // namespace

std::shared_ptr<NSWorkspaceApplicationActivationSource> NSWorkspaceApplicationActivationSource::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
    std::shared_ptr<platform::WorkspaceEvents> workspace, std::shared_ptr<AccessibilityCallLane> reads) {
  return std::shared_ptr<NSWorkspaceApplicationActivationSource>(new NSWorkspaceApplicationActivationSource(
      std::move(mainExecutor), clock, std::move(workspace), std::move(reads)));
}

NSWorkspaceApplicationActivationSource::NSWorkspaceApplicationActivationSource(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
    std::shared_ptr<platform::WorkspaceEvents> workspace, std::shared_ptr<AccessibilityCallLane> reads)
    : mainExecutor_(std::move(mainExecutor)),
      clock_(clock),
      workspace_(std::move(workspace)),
      reads_(std::move(reads)) {}

std::expected<std::int32_t, ApplicationActivationFailure>
NSWorkspaceApplicationActivationSource::frontmostApplicationProcessID() {
  return frontmostProcessOf(*workspace_);
}

boost::asio::awaitable<std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>>
NSWorkspaceApplicationActivationSource::observeActivations() {
  const auto id = foundation::Uuid::random();
  // Kept while the first reading is under way.
  const auto self = shared_from_this();
  std::weak_ptr<NSWorkspaceApplicationActivationSource> weakSource = self;
  auto stream = makeObservationStream<ApplicationActivationEvent>(
      foundation::StreamBuffering::all(), postingTo(mainExecutor_, [weakSource, id] {
        if (auto source = weakSource.lock()) source->removeSubscription(id);
      }));
  auto subscription = std::make_shared<WorkspaceActivationSubscription>(
      id, mainExecutor_, clock_, workspace_, reads_,
      [weakSource, id](WorkspaceActivationSubscription::Outcome outcome) {
        if (auto source = weakSource.lock()) source->handle(id, std::move(outcome));
      });
  opening_.emplace(id, std::vector<WorkspaceActivationSubscription::Outcome>{});
  subscription->start();
  auto reading = callOnLane<std::expected<std::int32_t, ApplicationActivationFailure>>(
      *reads_, [workspace = workspace_] { return frontmostProcessOf(*workspace); });
  const auto frontmost = co_await std::move(reading);
  auto held = std::move(opening_.extract(id).mapped());
  if (!frontmost) {
    subscription->stop();
    stream->finish();
    co_return std::unexpected(frontmost.error());
  }
  subscriptions_.add(id, std::move(subscription), stream);
  stream->yield(ApplicationActivationEvent::activated{*frontmost, activationEvidence()});
  for (auto& outcome : held) handle(id, std::move(outcome));
  co_return stream;
}

void NSWorkspaceApplicationActivationSource::handle(const foundation::Uuid& id,
                                                    WorkspaceActivationSubscription::Outcome outcome) {
  if (const auto opening = opening_.find(id); opening != opening_.end()) {
    opening->second.push_back(std::move(outcome));
    return;
  }
  auto stream = subscriptions_.stream(id);
  if (!stream) return;
  if (auto* failure = std::get_if<ApplicationActivationFailure>(&outcome)) {
    stream->yield(ApplicationActivationEvent::sourceFailed{std::move(*failure)});
    stream->finish();
    return;
  }
  std::visit(CaseVisitor{[&](const WorkspaceActivationSignal::activated& signal) {
                           stream->yield(ApplicationActivationEvent::activated{signal.processID, activationEvidence()});
                         },
                         [&](const WorkspaceActivationSignal::terminated& signal) {
                           stream->yield(
                               ApplicationActivationEvent::terminated{signal.processID, activationEvidence()});
                         }},
             std::get<WorkspaceActivationSignal>(outcome).value);
}

void NSWorkspaceApplicationActivationSource::removeSubscription(const foundation::Uuid& id) { subscriptions_.remove(id); }

}  // namespace wayfern
