#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"

#include <utility>

namespace wayfern {

boost::asio::awaitable<std::shared_ptr<CorvaneAccessTokenProviding::UpdateStream>>
MacOSCorvaneCredentialBroker::accessTokenUpdates() {
  return onStrand([this]() -> boost::asio::awaitable<std::shared_ptr<UpdateStream>> {
    auto stream = std::make_shared<UpdateStream>(foundation::StreamBuffering::all());
    observers_.emplace(foundation::Uuid::random(), stream);
    co_return stream;
  });
}

boost::asio::awaitable<CorvaneAccessTokenProviding::CurrentCredential> MacOSCorvaneCredentialBroker::currentCredential() {
  return onStrand([this]() -> boost::asio::awaitable<CurrentCredential> { co_return current_; });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::ChangeResult> MacOSCorvaneCredentialBroker::establish(
    std::string rawValue) {
  return onStrand([this, rawValue = std::move(rawValue)]() mutable -> boost::asio::awaitable<ChangeResult> {
    co_return publish(std::move(rawValue), std::nullopt);
  });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::ChangeResult> MacOSCorvaneCredentialBroker::clear(
    std::optional<CorvaneCredentialInvalidationReason> reason) {
  return onStrand([this, reason = std::move(reason)]() mutable -> boost::asio::awaitable<ChangeResult> {
    co_return publish(std::nullopt, std::move(reason));
  });
}

MacOSCorvaneCredentialBroker::ChangeResult MacOSCorvaneCredentialBroker::publish(
    std::optional<std::string> rawValue, std::optional<CorvaneCredentialInvalidationReason> reason) {
  const auto next = epoch_.advanced();
  if (!next) return std::unexpected(CorvaneCredentialFailure::runtimeEpochExhausted());
  epoch_ = *next;
  auto update = rawValue ? CorvaneAccessTokenUpdate::established({std::move(*rawValue), epoch_})
                         : CorvaneAccessTokenUpdate::cleared(epoch_, std::move(reason));
  current_.reset();
  if (update.kind() == CorvaneAccessTokenUpdate::Case::established) {
    current_ = std::get<CorvaneAccessToken>(update.payload());
  }
  std::erase_if(observers_, [&update](auto& entry) {
    const auto stream = entry.second.lock();
    return !stream || stream->yield(update) == foundation::YieldResult::streamFinished;
  });
  return epoch_;
}

}  // namespace wayfern
