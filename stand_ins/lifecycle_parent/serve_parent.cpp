// Serve mode: the helper serving on R/s-<uuid>.sock, recorded for one session in R/sessions, and each
// stop frame answered as the answers file says, in order; once the list is used up every frame is
// answered ok. Closing this program's standard input closes the helper's.
//
// Answers (a JSON array of objects): {"reply": "ok"}, {"reply": "error", "code": C}, {"reply": "never"},
// {"reply": "twice"}, {"reply": "raw", "line": L} ("{eventId}" and "{generation}" in L are replaced),
// {"reply": "closeInput"} (the helper's standard input closed instead of an answer); "delayMs" delays
// the first four, "againAfterMs" the second answer of "twice" after the first.
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"
#include "stand_ins/lifecycle_parent/helper_child.hpp"
#include "stand_ins/lifecycle_parent/line_reader.hpp"
#include "stand_ins/lifecycle_parent/parent_modes.hpp"

namespace stand_in_lifecycle_parent {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Clock = std::chrono::steady_clock;

// The registry's file name for a session: base64url without padding of SHA-256 of its id, ".json".
std::string descriptorName(std::string_view sessionId) {
  std::string name = foundation::base64Encode(foundation::sha256(sessionId));
  for (char& character : name) {
    if (character == '+') character = '-';
    if (character == '/') character = '_';
  }
  std::erase(name, '=');
  return name + ".json";
}

// Written whole under a temporary name, 0600, then moved over the old one.
void writeDescriptor(const std::filesystem::path& root, const std::string& session, const std::string& generation,
                     const std::string& socket) {
  const Json descriptor(
      JsonObject{{"version", 1}, {"generation", generation}, {"sessionId", session}, {"socketPath", socket}});
  const std::filesystem::path target = root / "sessions" / descriptorName(session);
  const std::filesystem::path temporary = target.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << foundation::writeJson(descriptor).value();
  }
  ::chmod(temporary.c_str(), 0600);
  std::filesystem::rename(temporary, target);
}

std::chrono::milliseconds milliseconds(const Json& answer, std::string_view member) {
  const Json* value = answer.find(member);
  return std::chrono::milliseconds(value && value->ifInteger() ? *value->ifInteger() : 0);
}

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

class ServeParent {
 public:
  ServeParent(platform::ChildProcess helper, std::string generation, JsonArray answers)
      : helper_(std::move(helper)), generation_(std::move(generation)), answers_(std::move(answers)) {}

  void run() {
    LineReader helperOutput(helper_.standardOutput());
    bool ownInputOpen = true;
    while (true) {
      std::vector<pollfd> watched{{helper_.standardOutput(), POLLIN, 0}};
      if (ownInputOpen) watched.push_back({STDIN_FILENO, POLLIN, 0});
      ::poll(watched.data(), watched.size(), nextTimerMilliseconds());
      sendDueAnswers();
      if (watched[0].revents != 0) {
        const bool open = helperOutput.fill();
        while (helperOutput.hasLine()) onHelperLine(helperOutput.take());
        if (!open) break;
      }
      if (ownInputOpen && watched[1].revents != 0) {
        char ignored[256];
        if (::read(STDIN_FILENO, ignored, sizeof ignored) <= 0) {
          ownInputOpen = false;
          helper_.closeStandardInput();
        }
      }
    }
    reportHelperEnd(helper_);
  }

 private:
  void onHelperLine(const std::string& line) {
    report(Json(JsonObject{{"helper", line}}));
    const auto frame = foundation::readJson(line);
    if (!frame || frame->findString("kind") == nullptr || *frame->findString("kind") != "stop") return;
    const std::string eventId = frame->findString("eventId") ? *frame->findString("eventId") : "";
    const Json answer = next_ < answers_.size() ? answers_[next_++] : Json(JsonObject{{"reply", "ok"}});
    const std::string reply = answer.findString("reply") ? *answer.findString("reply") : "ok";
    if (reply == "never") return;
    if (reply == "closeInput") {
      helper_.closeStandardInput();
      return;
    }
    std::vector<std::string> lines;
    if (reply == "raw") {
      lines.push_back(
          replaced(replaced(*answer.findString("line"), "{eventId}", eventId), "{generation}", generation_));
    } else {
      JsonObject ack{{"kind", "ack"}, {"version", 1}, {"generation", generation_}, {"eventId", eventId}};
      ack.emplace("ok", reply != "error");
      if (reply == "error") ack.emplace("error", JsonObject{{"code", *answer.findString("code")}});
      lines.push_back(foundation::writeJson(Json(std::move(ack))).value());
      if (reply == "twice") lines.push_back(lines.front());
    }
    auto due = Clock::now() + milliseconds(answer, "delayMs");
    for (auto& text : lines) {
      timers_.emplace(due, std::move(text));
      due += milliseconds(answer, "againAfterMs");
    }
    sendDueAnswers();
  }

  void sendDueAnswers() {
    while (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
      if (helper_.standardInput() >= 0) writeLine(helper_.standardInput(), timers_.begin()->second);
      timers_.erase(timers_.begin());
    }
  }

  int nextTimerMilliseconds() const {
    if (timers_.empty()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
    return static_cast<int>(std::max<long>(left.count(), 0));
  }

  platform::ChildProcess helper_;
  std::string generation_;
  JsonArray answers_;
  std::size_t next_ = 0;
  std::multimap<Clock::time_point, std::string> timers_;
};

JsonArray readAnswers(const std::optional<std::string>& path) {
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto answers = foundation::readJson(text);
  if (!answers || answers->ifArray() == nullptr) throw std::runtime_error("the answers file holds no JSON array");
  return *answers->ifArray();
}

}  // namespace

int runServeParent(const std::vector<std::string>& arguments) {
  const std::filesystem::path root = requiredOption(arguments, "--root");
  const std::string session = requiredOption(arguments, "--session");
  const std::string generation = requiredOption(arguments, "--generation");
  const std::string socket = root.string() + "/s-" +
                             option(arguments, "--socket-uuid").value_or(foundation::Uuid::random().lowercaseText()) +
                             ".sock";
  auto helper =
      startHelper(requiredOption(arguments, "--helper"),
                  {"serve", "--socket", socket, "--generation", generation, "--trust",
                   requiredOption(arguments, "--trust"), "--timeout-ms", requiredOption(arguments, "--timeout-ms")});
  report(Json(JsonObject{{"helperPid", helper.processID()}}));
  // The descriptor is written once the helper said it listens, as the owned runtime does.
  LineReader helperOutput(helper.standardOutput());
  while (!helperOutput.hasLine()) {
    if (!helperOutput.fill()) {
      reportHelperEnd(helper);
      return 0;
    }
  }
  const std::string ready = helperOutput.take();
  report(Json(JsonObject{{"helper", ready}}));
  writeDescriptor(root, session, generation, socket);
  report(Json(JsonObject{{"registered", socket}}));
  ServeParent(std::move(helper), generation, readAnswers(option(arguments, "--answers"))).run();
  return 0;
}

}  // namespace stand_in_lifecycle_parent
