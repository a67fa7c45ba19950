#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <memory>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace foundation::detail {
namespace {

// On the body's executor only.
struct ForwardedCancellation {
  boost::asio::cancellation_signal signal;
  bool bodyStarted = false;
  bool bodyEnded = false;
  // A cancellation before the body began is not emitted: Asio's spawn would throw it out of the
  // executor's run at its first and last awaits. The body ends cancelled as it begins instead.
  bool cancelledBeforeStart = false;
};

boost::asio::awaitable<void> runMarkingEnd(boost::asio::awaitable<void> body,
                                           std::shared_ptr<ForwardedCancellation> cancellation) {
  struct MarkEnd {
    ForwardedCancellation& cancellation;
    ~MarkEnd() { cancellation.bodyEnded = true; }
  } markEnd{*cancellation};
  cancellation->bodyStarted = true;
  if (cancellation->cancelledBeforeStart) throw boost::system::system_error(boost::asio::error::operation_aborted);
  co_await std::move(body);
}

}  // namespace

boost::asio::awaitable<void> awaitOnExecutor(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body) {
  auto cancellation = std::make_shared<ForwardedCancellation>();
  // The caller's slot is replaced by its next wait; until then a late cancellation finds the body ended.
  const boost::asio::cancellation_state callerState = co_await boost::asio::this_coro::cancellation_state;
  if (boost::asio::cancellation_slot callerSlot = callerState.slot(); callerSlot.is_connected()) {
    callerSlot.assign([executor, cancellation](boost::asio::cancellation_type type) {
      boost::asio::dispatch(executor, [cancellation, type] {
        if (cancellation->bodyEnded) return;
        if (!cancellation->bodyStarted) {
          cancellation->cancelledBeforeStart = true;
          return;
        }
        cancellation->signal.emit(type);
      });
    });
  }
  auto call = boost::asio::co_spawn(
      executor, endingWithoutCancellationCheck(runMarkingEnd(std::move(body), cancellation)),
      boost::asio::bind_cancellation_slot(cancellation->signal.slot(), boost::asio::use_awaitable));
  co_await std::move(call);
}

boost::asio::awaitable<void> awaitBodyOnExecutor(boost::asio::awaitable<void> body, boost::asio::any_io_executor executor) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto call = awaitOnExecutor(std::move(executor), std::move(body));
  co_await std::move(call);
}

}  // namespace foundation::detail
