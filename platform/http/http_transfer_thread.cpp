#include "platform/http/http_transfer_thread.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>
#include <thread>

namespace platform::http {

struct HttpTransferThread::State {
  boost::asio::io_context io{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning{io.get_executor()};
  std::optional<HttpMulti> multi;
  std::thread thread;
};

HttpTransferThread::HttpTransferThread(HttpMultiOptions options) : state_(std::make_unique<State>()) {
  options.executorRunsOnOneThread = true;
  state_->multi.emplace(state_->io.get_executor(), std::move(options));
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

HttpTransferThread::~HttpTransferThread() {
  state_->keepRunning.reset();
  state_->io.stop();
  state_->thread.join();
  state_->multi.reset();
}

HttpMulti& HttpTransferThread::multi() { return *state_->multi; }

}  // namespace platform::http
