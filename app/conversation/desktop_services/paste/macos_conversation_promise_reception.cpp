#include "app/conversation/desktop_services/paste/macos_conversation_promise_reception.hpp"

#include <algorithm>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

void MacOSConversationPromiseReception::complete(std::unique_lock<std::mutex>& lock, Outputs outputs) {
  if (!open_) return;
  open_ = false;
  ended_ = outputs;
  lock.unlock();
  continuation_.resume(std::move(outputs));
}

MacOSConversationPromiseReception::Outputs MacOSConversationPromiseReception::endedOutputs() {
  std::lock_guard lock(lock_);
  return ended_;
}

void MacOSConversationPromiseReception::record(MacOSConversationPromiseOutput output) {
  std::unique_lock lock(lock_);
  if (!open_) return;
  values_.push_back(std::move(output));
  if (expectedOutputCount_ && values_.size() >= *expectedOutputCount_) complete(lock, std::move(values_));
}

void MacOSConversationPromiseReception::setExpectedOutputCount(std::size_t count) {
  std::unique_lock lock(lock_);
  expectedOutputCount_ = count;
  if (open_ && values_.size() >= count) complete(lock, std::move(values_));
}

void MacOSConversationPromiseReception::cancel() {
  std::unique_lock lock(lock_);
  complete(lock, {MacOSConversationPromiseOutput::cancellation()});
}

void MacOSConversationPromiseReception::finish(MacOSConversationPromiseOutput output) {
  std::unique_lock lock(lock_);
  complete(lock, {std::move(output)});
}

boost::asio::awaitable<MacOSConversationPromiseReception::Outputs> MacOSConversationPromiseReception::receivePromisedFiles(
    std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> receivers, std::filesystem::path staging,
    foundation::ContinuousClock::time_point deadline, foundation::Clock& clock) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (receivers.empty()) co_return Outputs{};
  auto reception = std::make_shared<MacOSConversationPromiseReception>();
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) {
    co_return Outputs{MacOSConversationPromiseOutput::cancellation()};
  }
  // The serial queue the outputs arrive on. Every receiver is asked, and the count stored, before this
  // coroutine first suspends, so no output can end the reception early.
  auto queue = boost::asio::make_strand(co_await boost::asio::this_coro::executor);
  std::size_t expected = 0;
  for (const auto& receiver : receivers) {
    std::weak_ptr<MacOSConversationPromiseReception> weak = reception;
    receiver->receivePromisedFiles(staging, queue, [weak, queue](std::optional<std::filesystem::path> file,
                                                                 std::optional<int> errorCode) {
      boost::asio::post(queue, [weak, file = std::move(file), errorCode] {
        const auto alive = weak.lock();
        if (!alive) return;
        alive->record(errorCode ? MacOSConversationPromiseOutput{std::nullopt, errorCode}
                                : MacOSConversationPromiseOutput{file, std::nullopt});
      });
    });
    expected += std::max<std::size_t>(1, receiver->fileNames().size());
  }
  reception->setExpectedOutputCount(expected);
  try {
    auto ended = co_await (reception->continuation_.wait() || clock.sleepUntilContinuous(deadline));
    if (ended.index() == 0) co_return std::get<0>(std::move(ended));
    reception->finish(MacOSConversationPromiseOutput::timeout());
  } catch (...) {
    // Both waits end aborted when the caller is cancelled (one exception or several).
    if (!foundation::isCancelled(cancellation)) throw;
    reception->cancel();
  }
  // Ended by the deadline or the cancellation, unless the last output came first.
  co_return reception->endedOutputs();
}

}  // namespace wayfern
