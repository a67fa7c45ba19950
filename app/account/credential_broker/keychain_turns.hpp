#pragma once
// KeychainTurns: lets the credential broker's operations touch the keychain one at a time, in the
// order they asked, while the broker's strand stays free for the others. A turn covers the check of
// the broker's state, the blocking keychain call and the update after it, so no other change slips
// in between. Strand-confined: its owner calls it only on its own strand.
//
//   auto turn = co_await turns_.enter();   // waits for the turns before it
//   ...                                    // the turn ends when `turn` goes
//
// A caller cancelled while it waits gives up its place; one cancelled after its turn came still
// ends the turn when its guard goes.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class KeychainTurns {
 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), ticket_(other.ticket_) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (owner_ != nullptr) owner_->leave(ticket_);
    }

   private:
    friend class KeychainTurns;
    Turn(KeychainTurns* owner, std::uint64_t ticket) : owner_(owner), ticket_(ticket) {}
    KeychainTurns* owner_;
    std::uint64_t ticket_;
  };

  KeychainTurns() = default;
  KeychainTurns(const KeychainTurns&) = delete;
  KeychainTurns& operator=(const KeychainTurns&) = delete;

  boost::asio::awaitable<Turn> enter();

 private:
  void leave(std::uint64_t ticket);
  void serveNext();

  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
  std::map<std::uint64_t, std::shared_ptr<foundation::OneShot<bool>>> waiting_;
  std::set<std::uint64_t> abandoned_;
};

}  // namespace wayfern
