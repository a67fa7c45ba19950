#include "app/computer_use/program_host/computer_program_worker_connection.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <string>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "foundation/computer_program_wire/computer_program_wire.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"

namespace wayfern {
namespace {

using Failure = MacOSComputerProgramProcessFailure;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

constexpr std::size_t kReadChunkBytes = 65'536;
// After SIGKILL the kernel ends the process at once; the wait only guards against a process stuck in
// uninterruptible sleep, which the reaper then collects.
constexpr std::chrono::seconds kKilledProcessWait(5);

std::expected<StreamDescriptor, Failure> watched(const boost::asio::any_io_executor& executor, int descriptor) {
  auto duplicate = foundation::waitableDuplicate(executor, descriptor);
  if (!duplicate) return std::unexpected(Failure::transportFailed);
  return std::move(*duplicate);
}

// Kept out of the coroutines: g++ 12 miscompiles arrays and braced lists in coroutine frames.
std::expected<platform::ChildProcess, platform::ChildProcessFailure> spawnWorker(const platform::ExecutableFile& executable) {
  // No arguments, and nothing of the application's environment.
  return platform::ChildProcess::spawn(executable, {}, {"LANG=en_US.UTF-8"});
}

std::string frameHeader(std::size_t bodyBytes) {
  const auto header = foundation::encodeFrameLength(static_cast<std::uint32_t>(bodyBytes));
  return std::string(header.data(), header.size());
}

}  // namespace

ComputerProgramWorkerConnection::ComputerProgramWorkerConnection(platform::ChildProcess child, StreamDescriptor input,
                                                                 StreamDescriptor output, StreamDescriptor exitWatch)
    : child_(std::move(child)),
      input_(std::move(input)),
      output_(std::move(output)),
      exitWatch_(std::move(exitWatch)),
      frames_(foundation::ComputerProgramWire::kMaximumFrameBytes) {}

boost::asio::awaitable<std::expected<std::shared_ptr<ComputerProgramWorkerConnection>, Failure>>
ComputerProgramWorkerConnection::start(const ComputerProgramWorkerLaunch& launch) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto checking = launch.blocking->run([launch] {
    return launch.signatureValidator->validate(launch.executable, kComputerProgramWorkerPackagePath,
                                               kComputerProgramWorkerSigningIdentifier);
  });
  auto verified = co_await std::move(checking);
  // What failed in the check is not kept: the answer only says the worker was refused.
  if (!verified) co_return std::unexpected(Failure::workerSignatureInvalid);
  const platform::ExecutableFile executable(std::make_shared<const foundation::UniqueDescriptor>(std::move(*verified)),
                                            launch.executable);
  auto spawned = spawnWorker(executable);
  if (!spawned) co_return std::unexpected(Failure::transportFailed);
  const auto executor = co_await boost::asio::this_coro::executor;
  auto input = watched(executor, spawned->standardInput());
  auto output = watched(executor, spawned->standardOutput());
  auto exitWatch = watched(executor, spawned->pidDescriptor());
  // Standard error is not read: the worker writes nothing there.
  spawned->closeStandardError();
  if (!input || !output || !exitWatch) co_return std::unexpected(Failure::transportFailed);
  spawned->closeStandardInput();
  spawned->closeStandardOutput();
  co_return std::make_shared<ComputerProgramWorkerConnection>(std::move(*spawned), std::move(*input),
                                                              std::move(*output), std::move(*exitWatch));
}

boost::asio::awaitable<std::expected<foundation::JsonObject, Failure>> ComputerProgramWorkerConnection::readMessage() {
  std::vector<char> chunk(kReadChunkBytes);
  for (;;) {
    auto body = frames_.nextBody();
    if (!body) co_return std::unexpected(Failure::workerProtocolViolation);
    if (*body) {
      auto message = foundation::ComputerProgramWire::decodeFrameBody(**body);
      if (message) co_return std::move(*message);
      co_return std::unexpected(message.error() == foundation::ComputerProgramWire::FrameBodyFailure::notObject
                                    ? Failure::workerProtocolViolation
                                    : Failure::transportFailed);
    }
    if (closed_) co_return std::unexpected(Failure::workerExited);
    auto [error, count] =
        co_await output_.async_read_some(boost::asio::buffer(chunk), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (closed_) co_return std::unexpected(Failure::workerExited);
    if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
    if (error == boost::asio::error::eof) co_return std::unexpected(Failure::workerExited);
    if (error) co_return std::unexpected(Failure::transportFailed);
    frames_.append(std::string_view(chunk.data(), count));
  }
}

boost::asio::awaitable<std::expected<void, Failure>> ComputerProgramWorkerConnection::sendMessage(
    const foundation::JsonObject& message) {
  auto body = foundation::ComputerProgramWire::encodeFrameBody(message);
  if (!body) co_return std::unexpected(Failure::nativeResultLimitExceeded);
  if (closed_) co_return std::unexpected(Failure::workerExited);
  const std::string header = frameHeader(body->size());
  std::vector<boost::asio::const_buffer> frame;
  frame.push_back(boost::asio::buffer(header));
  frame.push_back(boost::asio::buffer(*body));
  auto [error, written] =
      co_await boost::asio::async_write(input_, frame, boost::asio::as_tuple(boost::asio::use_awaitable));
  (void)written;
  if (closed_) co_return std::unexpected(Failure::workerExited);
  if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
  // The reading end is gone with the worker: the same answer whether the write or the next read sees it.
  if (error == boost::asio::error::broken_pipe) co_return std::unexpected(Failure::workerExited);
  if (error) co_return std::unexpected(Failure::transportFailed);
  co_return std::expected<void, Failure>();
}

std::expected<std::uint64_t, Failure> ComputerProgramWorkerConnection::residentBytes() const {
  // /proc/<pid>/statm: total and resident size in pages, then more.
  const std::string path = "/proc/" + std::to_string(child_.processID()) + "/statm";
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::unexpected(Failure::workerResourceObservationFailed);
  std::array<char, 256> text{};
  const ssize_t count = ::read(file, text.data(), text.size() - 1);
  ::close(file);
  unsigned long long totalPages = 0;
  unsigned long long residentPages = 0;
  if (count <= 0 || std::sscanf(text.data(), "%llu %llu", &totalPages, &residentPages) != 2) {
    return std::unexpected(Failure::workerResourceObservationFailed);
  }
  return residentPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool ComputerProgramWorkerConnection::running() {
  auto ended = child_.waitForExit(std::chrono::milliseconds(0));
  return ended && !ended->has_value();
}

void ComputerProgramWorkerConnection::close() {
  closed_ = true;
  boost::system::error_code ignored;
  input_.close(ignored);
  output_.close(ignored);
}

boost::asio::awaitable<void> ComputerProgramWorkerConnection::terminate(foundation::Clock& clock,
                                                                        std::chrono::milliseconds grace) {
  using namespace boost::asio::experimental::awaitable_operators;
  close();
  if (!running()) co_return;
  (void)child_.sendSignal(SIGTERM);
  // Made apart from their await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto ended = foundation::waitUntilReadable(exitWatch_) || clock.sleepFor(grace);
  if ((co_await std::move(ended)).index() == 0) co_return;
  (void)child_.sendSignal(SIGKILL);
  auto killed = foundation::waitUntilReadable(exitWatch_) || clock.sleepFor(kKilledProcessWait);
  (void)co_await std::move(killed);
}

}  // namespace wayfern
