#pragma once
// ParkedQueue<Tag>: coroutines waiting in line inside a structure of ours, each with a tag that tells its
// owner what it waits for (a delivery gate's transfer or exclusive request, for instance). The owner looks
// at the front's tag and resumes callers from the front in its own order.
//
// Confined to one executor, the owner's: no lock. A resumed caller goes on through its own executor, never
// inline, so the owner may resume callers in the middle of its own bookkeeping. Waiting is not
// cancellable: a caller whose cancellation is requested keeps its place and is resumed in its turn, and
// must then act on the cancellation itself. Destroying the queue drops its parked callers: they are never
// resumed and their coroutine frames are destroyed through their executor; a cancellation requested
// afterwards reaches nothing of the queue.
//
//   co_await requests_.park(kind, [this] { admitWhatMayGoOn(); });      // caller
//   while (!requests_.empty() && mayGoOn(requests_.front())) requests_.resumeFront();   // owner
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <utility>

#include "foundation/concurrency/parked_handler.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace foundation {

template <typename Tag>
class ParkedQueue {
 public:
  ParkedQueue() = default;
  ParkedQueue(const ParkedQueue&) = delete;
  ParkedQueue& operator=(const ParkedQueue&) = delete;

  // Appends the calling coroutine with `tag` at the end of the line, then calls `afterParked()`, so the
  // owner can resume whoever may go on now, the new caller included. Returns once the caller is resumed.
  template <typename AfterParked>
  boost::asio::awaitable<void> park(Tag tag, AfterParked afterParked) {
    // No cancellation hook: the caller keeps its place until it is resumed.
    return detail::suspendInto(
        [this, tag = std::move(tag), afterParked = std::move(afterParked)](detail::ParkedHandler continuation) mutable {
          parked_.push_back(Parked{std::move(tag), std::move(continuation)});
          afterParked();
        });
  }

  bool empty() const noexcept { return parked_.empty(); }
  std::size_t size() const noexcept { return parked_.size(); }

  // The tag of the longest-waiting caller. Asking an empty queue is a programming error and aborts.
  const Tag& front() const {
    if (parked_.empty()) contractViolation("the front of an empty parked queue");
    return parked_.front().tag;
  }

  // Takes the longest-waiting caller out of the line and resumes it through its executor.
  void resumeFront() {
    if (parked_.empty()) contractViolation("resuming the front of an empty parked queue");
    auto continuation = std::move(parked_.front().continuation);
    parked_.pop_front();
    std::move(continuation).complete({});
  }

 private:
  struct Parked {
    Tag tag;
    detail::ParkedHandler continuation;
  };

  std::deque<Parked> parked_;
};

}  // namespace foundation
