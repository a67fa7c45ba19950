#pragma once
// One reception of promised files: complete when every receiver has delivered as many outputs as it
// promised (at least one each), or ended early by the deadline (the timeout output alone) or by
// cancellation (the cancellation output alone). Outputs arrive on a serial queue; the deadline and the
// cancellation may come from elsewhere; the lock makes exactly one of them end the reception.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/conversation/desktop_services/paste/macos_conversation_file_promise_receiving.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class MacOSConversationPromiseReception : public std::enable_shared_from_this<MacOSConversationPromiseReception> {
 public:
  using Outputs = std::vector<MacOSConversationPromiseOutput>;

  // Asks every receiver, in order, to deliver into `staging` and waits until the reception ends.
  // Cancelling the awaiting coroutine ends it with the cancellation output.
  static boost::asio::awaitable<Outputs> receivePromisedFiles(
      std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> receivers, std::filesystem::path staging,
      foundation::ContinuousClock::time_point deadline, foundation::Clock& clock);

  void record(MacOSConversationPromiseOutput output);
  void setExpectedOutputCount(std::size_t count);
  void cancel();
  void finish(MacOSConversationPromiseOutput output);
  // What ended the reception (empty while it is open).
  Outputs endedOutputs();

 private:
  // Takes the continuation under the lock when it is still there.
  void complete(std::unique_lock<std::mutex>& lock, Outputs outputs);

  std::mutex lock_;
  bool open_ = true;  // the continuation is still to be taken
  std::optional<std::size_t> expectedOutputCount_;
  Outputs values_;
  Outputs ended_;
  foundation::OneShot<Outputs> continuation_;
};

}  // namespace wayfern
