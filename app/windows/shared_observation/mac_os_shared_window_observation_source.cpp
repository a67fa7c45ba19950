#include "app/windows/shared_observation/mac_os_shared_window_observation_source.hpp"

#include "app/windows/observation_sources/main_executor_post.hpp"

namespace wayfern {

std::shared_ptr<MacOSSharedWindowObservationSource> MacOSSharedWindowObservationSource::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<WindowObservationSource> source) {
  return std::shared_ptr<MacOSSharedWindowObservationSource>(
      new MacOSSharedWindowObservationSource(std::move(mainExecutor), std::move(source)));
}

MacOSSharedWindowObservationSource::MacOSSharedWindowObservationSource(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<WindowObservationSource> source)
    : mainExecutor_(std::move(mainExecutor)), evidenceSource_(source->evidenceSource()), source_(std::move(source)) {}

MacOSSharedWindowObservationSource::~MacOSSharedWindowObservationSource() {
  for (const auto& [identity, connection] : std::exchange(connections_, {})) connection->close();
}

std::shared_ptr<const MacOSSharedWindowObservationConnection> MacOSSharedWindowObservationSource::connection(
    const WindowIdentity& identity) const {
  const auto found = connections_.find(identity);
  return found == connections_.end() ? nullptr : found->second;
}

boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
MacOSSharedWindowObservationSource::observe(WindowIdentity identity) {
  // The wrapped source's start may outlast the last other holder of this source.
  const auto keepAlive = shared_from_this();
  auto [connection, created] = findOrCreateConnection(identity);
  // Known once registered; the stream's release hands it to the removal, which runs on the main executor.
  auto subscriberID = std::make_shared<std::optional<foundation::Uuid>>();
  auto stream = makeObservationStream<WindowObservationEvent>(
      foundation::StreamBuffering::newestOnly(),
      postingTo(mainExecutor_, [weakSource = weak_from_this(), identity, connectionID = connection->id(), subscriberID] {
        if (auto source = weakSource.lock()) source->removeSubscriber(identity, connectionID, *subscriberID);
      }));
  const auto start = connection->addSubscriber(stream);
  *subscriberID = start.subscriberID();

  if (const auto* replay = std::get_if<SubscriberStartState::replayCurrentFacts>(&start.value)) {
    if (auto replayed = connection->replayCurrentFacts(replay->subscriberID); !replayed) {
      removeSubscriber(identity, connection->id(), replay->subscriberID);
      co_return std::unexpected(replayed.error());
    }
  } else if (std::holds_alternative<SubscriberStartState::rejected>(start.value)) {
    co_return std::unexpected(WindowObservationSourceError::streamFailed{evidenceSource_, -1});
  } else if (created) {
    if (auto started = co_await startConnection(connection); !started) co_return std::unexpected(started.error());
  } else {
    if (auto started = co_await connection->waitForStartup(); !started) co_return std::unexpected(started.error());
  }
  co_return stream;
}

std::pair<std::shared_ptr<MacOSSharedWindowObservationConnection>, bool>
MacOSSharedWindowObservationSource::findOrCreateConnection(const WindowIdentity& identity) {
  if (const auto found = connections_.find(identity); found != connections_.end()) return {found->second, false};
  auto connection = std::make_shared<MacOSSharedWindowObservationConnection>(mainExecutor_, identity, evidenceSource_);
  connections_.emplace(identity, connection);
  return {std::move(connection), true};
}

boost::asio::awaitable<std::expected<void, WindowObservationSourceError>>
MacOSSharedWindowObservationSource::startConnection(std::shared_ptr<MacOSSharedWindowObservationConnection> connection) {
  const WindowIdentity identity = connection->identity();
  std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError> upstream =
      std::unexpected(WindowObservationSourceError::streamFailed{evidenceSource_, -1});
  try {
    upstream = co_await source_->observe(identity);
  } catch (...) {
    // The creating call was cancelled: nobody will finish the start, so the callers waiting for it
    // fail as for a closed connection, and the next observe starts afresh.
    if (std::holds_alternative<SharedConnectionState::starting>(connection->state().value)) connection->close();
    removeConnection(identity, connection->id());
    throw;
  }
  if (!upstream) {
    connection->failStartup(upstream.error());
    removeConnection(identity, connection->id());
    co_return std::unexpected(upstream.error());
  }
  std::weak_ptr<MacOSSharedWindowObservationSource> weakSource = weak_from_this();
  connection->activate(
      std::move(*upstream),
      [weakSource, identity](WindowObservationEvent event, const foundation::Uuid& connectionID) {
        if (auto source = weakSource.lock()) source->handleUpstreamEvent(identity, connectionID, std::move(event));
      },
      [weakSource, identity](const foundation::Uuid& connectionID) {
        if (auto source = weakSource.lock()) source->handleUpstreamEnd(identity, connectionID);
      });
  co_return std::expected<void, WindowObservationSourceError>();
}

std::shared_ptr<MacOSSharedWindowObservationConnection> MacOSSharedWindowObservationSource::registered(
    const WindowIdentity& identity, const foundation::Uuid& connectionID) const {
  const auto found = connections_.find(identity);
  if (found == connections_.end() || found->second->id() != connectionID) return nullptr;
  return found->second;
}

void MacOSSharedWindowObservationSource::removeConnection(const WindowIdentity& identity,
                                                          const foundation::Uuid& connectionID) {
  if (registered(identity, connectionID)) connections_.erase(identity);
}

void MacOSSharedWindowObservationSource::removeSubscriber(const WindowIdentity& identity,
                                                          const foundation::Uuid& connectionID,
                                                          const std::optional<foundation::Uuid>& subscriberID) {
  if (!subscriberID) return;
  auto connection = registered(identity, connectionID);
  if (!connection) return;
  if (connection->removeSubscriber(*subscriberID) && connection->subscriberCount() == 0) {
    connection->close();
    connections_.erase(identity);
  }
}

void MacOSSharedWindowObservationSource::handleUpstreamEvent(const WindowIdentity& identity,
                                                             const foundation::Uuid& connectionID,
                                                             WindowObservationEvent event) {
  // Held here: ending the connection removes it from the table while it is still handling the event.
  auto connection = registered(identity, connectionID);
  if (connection && connection->handleUpstreamEvent(std::move(event))) connections_.erase(identity);
}

void MacOSSharedWindowObservationSource::handleUpstreamEnd(const WindowIdentity& identity,
                                                           const foundation::Uuid& connectionID) {
  auto connection = registered(identity, connectionID);
  if (connection && connection->closeIfActive()) connections_.erase(identity);
}

}  // namespace wayfern
