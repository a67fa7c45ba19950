// Guard mode: the helper in process-guard mode, every line it writes reported, and commands on this
// program's standard input, one a line: "closed" (the closing frame, echoing the generation and the
// registration id of the "registered" frame), "raw <line>", "hangup" (the helper's standard input
// closed) and "signal <number>".
#include <poll.h>

#include <csignal>

#include "foundation/json/json_text.hpp"
#include "stand_ins/lifecycle_parent/helper_child.hpp"
#include "stand_ins/lifecycle_parent/line_reader.hpp"
#include "stand_ins/lifecycle_parent/parent_modes.hpp"

namespace stand_in_lifecycle_parent {
namespace {

using foundation::Json;
using foundation::JsonObject;

class GuardParent {
 public:
  explicit GuardParent(platform::ChildProcess helper) : helper_(std::move(helper)) {}

  void run() {
    LineReader helperOutput(helper_.standardOutput());
    LineReader commands(STDIN_FILENO);
    bool ownInputOpen = true;
    while (true) {
      std::vector<pollfd> watched{{helper_.standardOutput(), POLLIN, 0}};
      if (ownInputOpen) watched.push_back({STDIN_FILENO, POLLIN, 0});
      ::poll(watched.data(), watched.size(), -1);
      if (watched[0].revents != 0) {
        const bool open = helperOutput.fill();
        while (helperOutput.hasLine()) onHelperLine(helperOutput.take());
        if (!open) break;
      }
      if (ownInputOpen && watched[1].revents != 0) {
        ownInputOpen = commands.fill();
        while (commands.hasLine()) onCommand(commands.take());
      }
    }
    reportHelperEnd(helper_);
  }

 private:
  void onHelperLine(const std::string& line) {
    report(Json(JsonObject{{"helper", line}}));
    auto frame = foundation::readJson(line);
    if (frame && frame->findString("kind") && *frame->findString("kind") == "registered") registered_ = *frame;
  }

  void onCommand(const std::string& command) {
    if (command == "closed") {
      const auto* generation = registered_.findString("generation");
      const auto* id = registered_.findString("registrationId");
      const Json closed(JsonObject{{"version", 1},
                                   {"kind", "closed"},
                                   {"generation", generation ? *generation : ""},
                                   {"registrationId", id ? *id : ""}});
      send(foundation::writeJson(closed).value());
    } else if (command.starts_with("raw ")) {
      send(command.substr(4));
    } else if (command == "hangup") {
      helper_.closeStandardInput();
    } else if (command.starts_with("signal ")) {
      (void)helper_.sendSignal(std::stoi(command.substr(7)));
    }
  }

  void send(const std::string& line) {
    if (helper_.standardInput() >= 0) writeLine(helper_.standardInput(), line);
  }

  platform::ChildProcess helper_;
  Json registered_;
};

}  // namespace

int runGuardParent(const std::vector<std::string>& arguments) {
  auto helper = startHelper(requiredOption(arguments, "--helper"),
                            {"process-guard", "--socket", requiredOption(arguments, "--socket"), "--generation",
                             requiredOption(arguments, "--generation"), "--trust", requiredOption(arguments, "--trust"),
                             "--timeout-ms", requiredOption(arguments, "--timeout-ms")});
  report(Json(JsonObject{{"helperPid", helper.processID()}}));
  GuardParent(std::move(helper)).run();
  return 0;
}

}  // namespace stand_in_lifecycle_parent
