// mcp-client: the agent runtime as the MCP client of the browser provider. It starts the MCP server
// (`mcp-client <script> <server> [arguments...]`) with standard input and output as pipes and runs the
// script's steps, one a line (blank lines and lines starting with "#" are left out), printing one line
// per event on standard output:
//   initialize <forms|no-form|no-elicitation> [id]
//                             "initialize" with "elicitation" {"form" {}}, "elicitation" {} or no elicitation
//   initialized               the "notifications/initialized" notification
//   list <id>                 "tools/list"
//   call <id> <code>          "tools/call" of "run_browser" with a valid "_meta" (thread "thread-1",
//                             turn "turn-1", call "call-<id>")
//   cancel <id>               "notifications/cancelled" for the request id
//   ping <id>                 "ping"
//   send <text>               the text as one line
//   read                      the server's next line: prints "line <text>"
//   form                      the next line must be an "elicitation/create" request: prints
//                             "form <interaction kind> <id>"
//   answer <how> [token]      answers the last form: accept (with the content its kind asks for; the file
//                             form's token is the step's last word), decline, cancel, error (a JSON-RPC
//                             error) or malformed (an action the forms refuse)
//   answer-files <path>...    answers the last form, a file form, as the application does once the user
//                             picked these files (paths without blanks): writes the one-time record for
//                             them, bound to the form's resolution id and digest, in the folder of the
//                             application's data the environment names, and accepts with its token; a
//                             request or file the application would refuse prints "refused <reason>"
//                             (status 3). The paths are never printed.
//   wait <milliseconds>       does nothing for that long (a form left open while the page changes)
//   ping-during-form <id>     a ping whose answer must be the very next line: prints "pong <id>"
//   close                     ends the server's input
//   end                       waits for the server's end: prints "exit <status>" or "signal <number>",
//                             then every line it wrote meanwhile as "line <text>"
// Every id is JSON text (7, "7"). A read that finds no line within 20 s prints "timeout" and ends the
// run with status 2; a form step that reads something else prints "unexpected <text>" (status 3); a
// malformed step, status 4. After the last step, when the server has ended, its standard error, if any,
// is printed as "stderr <text>".
#include <charconv>
#include <chrono>
#include <cstdio>
#include <expected>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "platform/application_locations.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "stand_ins/mcp_client/mcp_client_session.hpp"
#include "stand_ins/mcp_client/upload_authorization.hpp"

namespace {

constexpr std::chrono::seconds kReadDeadline{20};

struct Step {
  std::string word;
  std::string rest;
};

std::vector<Step> readScript(const char* path) {
  std::vector<Step> steps;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.front() == '#') continue;
    const auto blank = line.find(' ');
    steps.push_back({line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1)});
  }
  return steps;
}

std::string text(const foundation::Json& value) { return foundation::writeJson(value).value_or("null"); }

std::string request(const std::string& id, std::string_view method, const std::string& params = "") {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + std::string(method) + "\"" +
         (params.empty() ? "" : R"(,"params":)" + params) + "}";
}

std::string initializeLine(const std::string& rest) {
  const auto blank = rest.find(' ');
  const std::string mode = rest.substr(0, blank);
  const std::string id = blank == std::string::npos ? "0" : rest.substr(blank + 1);
  const std::string capabilities = mode == "forms"     ? R"({"elicitation":{"form":{}}})"
                                   : mode == "no-form" ? R"({"elicitation":{}})"
                                                       : "{}";
  return request(id, "initialize", R"({"capabilities":)" + capabilities +
                                       R"(,"clientInfo":{"name":"mcp-client","version":"1"},"protocolVersion":"2025-06-18"})");
}

std::string callLine(const std::string& rest) {
  const auto blank = rest.find(' ');
  const std::string id = rest.substr(0, blank);
  const std::string code = blank == std::string::npos ? "" : rest.substr(blank + 1);
  foundation::JsonObject meta{{"callId", "call-" + id},
                              {"progressToken", 0},
                              {"threadId", "thread-1"},
                              {"x-vaded-turn-metadata",
                               foundation::JsonObject{{"session_id", "thread-1"}, {"thread_id", "thread-1"}, {"turn_id", "turn-1"}}}};
  foundation::JsonObject params{{"_meta", std::move(meta)},
                                {"arguments", foundation::JsonObject{{"code", code}}},
                                {"name", "run_browser"}};
  return request(id, "tools/call", text(std::move(params)));
}

// The content an accepted form of this kind carries.
foundation::Json acceptedContent(const std::string& kind, const std::string& token) {
  if (kind == "browser_setup") return foundation::JsonObject{{"preparationCompleted", true}};
  if (kind == "browser_file_upload") return foundation::JsonObject{{"authorizationToken", token}};
  return foundation::JsonObject{{"confirmation", true}};
}

// The answer line to the form `formRequest`, or nothing for an unknown answer word or no form read yet.
std::optional<std::string> formAnswer(const foundation::Json& formRequest, const std::string& answer,
                                      const std::string& token) {
  const foundation::Json* id = formRequest.find("id");
  if (id == nullptr) return std::nullopt;
  const foundation::Json* params = formRequest.find("params");
  const foundation::Json* meta = params != nullptr ? params->find("_meta") : nullptr;
  const std::string* kind = meta != nullptr ? meta->findString("corvane_talvo_interaction_kind") : nullptr;
  foundation::JsonObject response{{"id", *id}, {"jsonrpc", "2.0"}};
  if (answer == "accept") {
    response.emplace("result", foundation::JsonObject{{"action", "accept"}, {"content", acceptedContent(kind != nullptr ? *kind : "", token)}});
  } else if (answer == "decline" || answer == "cancel") {
    response.emplace("result", foundation::JsonObject{{"action", answer}});
  } else if (answer == "error") {
    response.emplace("error", foundation::JsonObject{{"code", -32000}, {"message", "declined by the script"}});
  } else if (answer == "malformed") {
    response.emplace("result", foundation::JsonObject{{"action", "perhaps"}});
  } else {
    return std::nullopt;
  }
  return text(std::move(response));
}

// The accept of the last form with the token of the record written for `paths`, or the refusal's reason.
std::expected<std::string, std::string> filesAnswer(const foundation::Json& formRequest, const std::string& paths) {
  const foundation::Json* params = formRequest.find("params");
  if (params == nullptr) return std::unexpected("not-a-file-form");
  std::vector<std::string> files;
  std::istringstream words(paths);
  for (std::string path; words >> path;) files.push_back(path);
  const auto support = platform::ApplicationLocations().applicationSupport();
  if (!support) return std::unexpected("application-support-unavailable");
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto token = mcp_client::issueUploadAuthorization(*params, files, *support, now);
  if (!token) return std::unexpected(token.error());
  auto answer = formAnswer(formRequest, "accept", *token);
  if (!answer) return std::unexpected("not-a-file-form");
  return *answer;
}

int runStep(mcp_client::McpClientSession& session, const Step& step, foundation::Json& lastForm) {
  const auto send = [&](const std::string& line) { return session.sendLine(line) ? 0 : (std::printf("closed\n"), 0); };
  const auto next = [&]() -> std::optional<std::string> {
    auto line = session.readLine(kReadDeadline);
    if (!line) std::printf("timeout\n");
    return line;
  };
  if (step.word == "initialize") return send(initializeLine(step.rest));
  if (step.word == "initialized") return send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  if (step.word == "list") return send(request(step.rest, "tools/list"));
  if (step.word == "call") return send(callLine(step.rest));
  if (step.word == "cancel") {
    return send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + step.rest + "}}");
  }
  if (step.word == "ping") return send(request(step.rest, "ping"));
  if (step.word == "send") return send(step.rest);
  if (step.word == "close") {
    session.closeInput();
    return 0;
  }
  if (step.word == "read") {
    auto line = next();
    if (!line) return 2;
    std::printf("line %s\n", line->c_str());
    return 0;
  }
  if (step.word == "form") {
    auto line = next();
    if (!line) return 2;
    auto formRequest = foundation::readJson(*line);
    const std::string* method = formRequest ? formRequest->findString("method") : nullptr;
    if (method == nullptr || *method != "elicitation/create" || formRequest->findString("id") == nullptr) {
      std::printf("unexpected %s\n", line->c_str());
      return 3;
    }
    lastForm = std::move(*formRequest);
    const foundation::Json* meta = lastForm.find("params") != nullptr ? lastForm.find("params")->find("_meta") : nullptr;
    const std::string* kind = meta != nullptr ? meta->findString("corvane_talvo_interaction_kind") : nullptr;
    std::printf("form %s %s\n", kind != nullptr ? kind->c_str() : "", lastForm.findString("id")->c_str());
    return 0;
  }
  if (step.word == "answer") {
    const auto blank = step.rest.find(' ');
    auto answer = formAnswer(lastForm, step.rest.substr(0, blank), blank == std::string::npos ? "" : step.rest.substr(blank + 1));
    if (!answer) return 4;
    return send(*answer);
  }
  if (step.word == "answer-files") {
    auto answer = filesAnswer(lastForm, step.rest);
    if (!answer) {
      std::printf("refused %s\n", answer.error().c_str());
      return 3;
    }
    return send(*answer);
  }
  if (step.word == "wait") {
    std::int64_t milliseconds = 0;
    const auto [end, error] = std::from_chars(step.rest.data(), step.rest.data() + step.rest.size(), milliseconds);
    if (error != std::errc() || end != step.rest.data() + step.rest.size() || milliseconds < 0) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
  }
  if (step.word == "ping-during-form") {
    send(request(step.rest, "ping"));
    auto line = next();
    if (!line) return 2;
    if (*line != R"({"id":)" + step.rest + R"(,"jsonrpc":"2.0","result":{}})") {
      std::printf("unexpected %s\n", line->c_str());
      return 3;
    }
    std::printf("pong %s\n", step.rest.c_str());
    return 0;
  }
  if (step.word == "end") {
    auto ended = session.waitForEnd(kReadDeadline);
    std::printf("%s\n", ended ? ended->c_str() : "timeout");
    while (auto line = session.readLine(std::chrono::milliseconds(0))) std::printf("line %s\n", line->c_str());
    return ended ? 0 : 2;
  }
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mcp-client <script> <server> [arguments...]\n");
    return 4;
  }
  platform::ignoreBrokenPipeSignal();
  const std::vector<Step> steps = readScript(argv[1]);
  auto session = mcp_client::McpClientSession::start(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (!session) return 2;
  int status = 0;
  foundation::Json lastForm;  // the last form request read
  for (const Step& step : steps) {
    status = runStep(*session, step, lastForm);
    if (status != 0) break;
  }
  std::fflush(stdout);
  if (status == 0 && session->hasEnded()) {
    if (const std::string errors = session->standardErrorText(); !errors.empty()) std::printf("stderr %s", errors.c_str());
  }
  return status;
}
