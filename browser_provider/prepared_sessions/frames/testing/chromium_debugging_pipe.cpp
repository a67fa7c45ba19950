#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/browser_installation/testing/chromium_socket_folder.hpp"
#include "platform/browser_installation/testing/process_group_end.hpp"

namespace browser_provider::testing {

std::expected<ChromiumDebuggingPipe, std::string> ChromiumDebuggingPipe::start(const std::filesystem::path& profile) {
  // The shell hands our standard input and output to the browser as its descriptors 3 and 4.
  std::vector<std::string> arguments = {
      "-c", "exec \"$0\" \"$@\" 3<&0 4>&1 </dev/null >/dev/null", kProgram,
      "--headless", "--no-sandbox", "--remote-debugging-pipe", "--site-per-process", "--no-first-run",
      "--no-default-browser-check", "--disable-gpu", "--disable-extensions", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP *.test 127.0.0.1", "--user-data-dir=" + profile.string(), "about:blank"};
  std::vector<std::string> environment = {"HOME=" + profile.string(), "PATH=/usr/bin:/bin"};
  if (const char* temporary = std::getenv("TMPDIR")) environment.push_back(std::string("TMPDIR=") + temporary);
  auto browser = platform::ChildProcess::spawn(platform::ExecutableFile("/bin/sh"), arguments, environment,
                                               platform::ProcessGroup::own, platform::StandardErrorTarget::nullDevice);
  if (!browser) return std::unexpected("chromium did not start: " + browser.error().describe());
  return ChromiumDebuggingPipe(std::move(*browser), profile);
}

ChromiumDebuggingPipe::ChromiumDebuggingPipe(platform::ChildProcess browser, std::filesystem::path profile)
    : browser_(std::move(browser)), profile_(std::move(profile)) {}

ChromiumDebuggingPipe::~ChromiumDebuggingPipe() {
  if (browser_.pidDescriptor() < 0) return;
  browser_.closeStandardInput();
  (void)browser_.sendSignal(SIGTERM);
  if (auto ended = browser_.waitForExit(std::chrono::seconds(5)); !ended || !*ended) {
    (void)browser_.sendSignal(SIGKILL);
    (void)browser_.waitForExit(std::chrono::seconds(5));
  }
  // Its helpers may outlive it for a moment, still writing into the profile the caller removes next.
  platform::testing::endProcessGroup(browser_.processID());
  platform::testing::removeChromiumSocketFolder(profile_);
}

std::int64_t ChromiumDebuggingPipe::send(std::string_view method, const foundation::Json& parameters,
                                         const std::optional<std::string>& sessionID) {
  const auto id = nextID_++;
  foundation::JsonObject message{{"id", id}, {"method", std::string(method)}, {"params", parameters}};
  if (sessionID) message.emplace("sessionId", *sessionID);
  (void)foundation::writeAll(browser_.standardInput(), foundation::writeJson(message).value_or("") + '\0');
  return id;
}

std::optional<foundation::JsonObject> ChromiumDebuggingPipe::readMessage(TimePoint deadline, bool untilEvent) {
  while (true) {
    if (const auto end = unread_.find('\0'); end != std::string::npos) {
      auto parsed = foundation::readJson(std::string_view(unread_).substr(0, end), {.maximumDepth = 2048});
      unread_.erase(0, end + 1);
      if (!parsed || parsed->ifObject() == nullptr) continue;
      auto message = std::move(*parsed->ifObject());
      if (message.contains("id")) return message;
      events_.push_back(std::move(message));
      // A reader waiting for an event has one now; the rest of what was read stays unread.
      if (untilEvent) return std::nullopt;
      continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{browser_.standardOutput(), POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const auto count = ::read(browser_.standardOutput(), buffer, sizeof buffer);
    if (count <= 0) return std::nullopt;
    unread_.append(buffer, static_cast<std::size_t>(count));
  }
}

std::optional<foundation::JsonObject> ChromiumDebuggingPipe::answer(std::int64_t id, TimePoint deadline) {
  const auto isIt = [id](const foundation::JsonObject& message) {
    const auto* value = foundation::findMember(message, "id");
    return value != nullptr && value->ifInteger() != nullptr && *value->ifInteger() == id;
  };
  if (auto found = std::ranges::find_if(answers_, isIt); found != answers_.end()) {
    auto message = std::move(*found);
    answers_.erase(found);
    return message;
  }
  while (auto message = readMessage(deadline)) {
    if (isIt(*message)) return message;
    answers_.push_back(std::move(*message));
  }
  return std::nullopt;
}

std::optional<foundation::JsonObject> ChromiumDebuggingPipe::nextEvent(TimePoint deadline) {
  while (events_.empty()) {
    auto message = readMessage(deadline, true);
    if (!message) break;
    answers_.push_back(std::move(*message));
  }
  if (events_.empty()) return std::nullopt;
  auto event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::expected<foundation::Json, std::string> ChromiumDebuggingPipe::command(std::string_view method,
                                                                           const foundation::Json& parameters,
                                                                           const std::optional<std::string>& sessionID,
                                                                           std::chrono::milliseconds timeout) {
  auto reply = answer(send(method, parameters, sessionID), std::chrono::steady_clock::now() + timeout);
  if (!reply) return std::unexpected(std::string(method) + ": no answer");
  if (const auto* result = foundation::findMember(*reply, "result")) return *result;
  const auto* error = foundation::findMember(*reply, "error");
  const auto* text = error != nullptr ? error->findString("message") : nullptr;
  return std::unexpected(std::string(method) + ": " + (text != nullptr ? *text : "error"));
}

}  // namespace browser_provider::testing
