#pragma once
// Reads a resolution controller's state stream in a task of its own and keeps every state, so a test
// polls its io_context and looks at what arrived; `ended` once the stream says so.
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern::testing {

class MascotResolutionStateReader {
 public:
  MascotResolutionStateReader(const boost::asio::any_io_executor& executor, MascotTargetResolutionStateStream stream)
      : state_(std::make_shared<Shared>(std::move(stream))), task_(executor, read(state_)) {}

  const std::vector<MascotTargetResolutionState>& states() const { return state_->states; }
  bool ended() const { return state_->ended; }
  const MascotTargetResolutionStateStream& stream() const { return state_->stream; }
  // Cancels the reading, as a consumer that stops iterating does.
  void cancel() { task_.cancel(); }

  // The phase name of each state, in order: "evaluating", "resolved", ...
  std::vector<std::string> phases() const {
    std::vector<std::string> names;
    for (const auto& state : state_->states) names.emplace_back(foundation::caseName(state.phase()));
    return names;
  }

 private:
  // Shared with the reading coroutine, which may unwind after the reader has gone.
  struct Shared {
    explicit Shared(MascotTargetResolutionStateStream read) : stream(std::move(read)) {}
    MascotTargetResolutionStateStream stream;
    std::vector<MascotTargetResolutionState> states;
    bool ended = false;
  };

  static boost::asio::awaitable<void> read(std::shared_ptr<Shared> state) {
    while (auto next = co_await state->stream.next()) state->states.push_back(std::move(*next));
    state->ended = true;
  }

  std::shared_ptr<Shared> state_;
  foundation::OwnedTask<void> task_;
};

}  // namespace wayfern::testing
