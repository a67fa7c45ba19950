#include "app/account/credential_broker/keychain_turns.hpp"

#include <boost/system/system_error.hpp>

namespace wayfern {

boost::asio::awaitable<KeychainTurns::Turn> KeychainTurns::enter() {
  const std::uint64_t ticket = nextTicket_++;
  if (ticket == serving_) co_return Turn(this, ticket);
  auto called = std::make_shared<foundation::OneShot<bool>>();
  waiting_.emplace(ticket, called);
  try {
    co_await called->wait();
  } catch (const boost::system::system_error&) {
    waiting_.erase(ticket);
    // Called just before the cancellation arrived: the turn is ours and has to be passed on.
    if (serving_ == ticket) {
      leave(ticket);
    } else {
      abandoned_.insert(ticket);
    }
    throw;
  }
  co_return Turn(this, ticket);
}

void KeychainTurns::leave(std::uint64_t ticket) {
  if (ticket != serving_) return;
  ++serving_;
  serveNext();
}

void KeychainTurns::serveNext() {
  while (abandoned_.erase(serving_) != 0) ++serving_;
  const auto next = waiting_.find(serving_);
  if (next == waiting_.end()) return;
  auto called = next->second;
  waiting_.erase(next);
  called->resume(true);
}

}  // namespace wayfern
