#include "foundation/concurrency/actor.hpp"

namespace foundation {

Actor::Actor(const boost::asio::any_io_executor& executor) : strand_(boost::asio::make_strand(executor)) {}

}  // namespace foundation
