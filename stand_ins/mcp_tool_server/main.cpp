// stand-in-mcp-tool-server --record <folder>
//
// An MCP server over standard input and output (JSON-RPC 2.0 lines) for the stand-in runtime's tests.
// In <folder> it writes `launch.json` ({"argv", "cwd", "environment", "pid"}) at start, appends every line
// it receives to `received.jsonl`, and writes `ended` when its input ends (then it exits 0).
// It answers "initialize" (and, once initialized, asks the client a "ping"), answers "ping", and answers
// "tools/call" by the call's "code" argument:
//   "ask"     asks the client "elicitation/create" (a form), then answers the call with the text
//             "answer: <the elicitation's reply as JSON>";
//   "fail"    answers a tool error ("isError": true, the text "the program failed");
//   "quit"    writes "quitting on request" on its standard error and exits with status 3, unanswered;
//   "leave-child" starts "sleep 60" on its own standard output, writes its pid to `left-child.pid` and
//             answers the text "left a child": a process left holding the server's output;
//   any other the text "ran <code>", with "_meta" {"seen": true}.
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"

extern char** environ;

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

void send(const Json& message) {
  JsonObject members = *message.ifObject();
  members.insert_or_assign("jsonrpc", Json("2.0"));
  const std::string line = foundation::writeJson(Json(std::move(members))).value_or("{}") + "\n";
  (void)foundation::writeAll(STDOUT_FILENO, line);
}

void append(const std::filesystem::path& file, const std::string& text) {
  std::FILE* out = std::fopen(file.c_str(), "a");
  if (out == nullptr) return;
  std::fputs(text.c_str(), out);
  std::fclose(out);
}

void recordLaunch(const std::filesystem::path& folder, int argc, char** argv) {
  JsonArray arguments;
  for (int index = 0; index < argc; ++index) arguments.push_back(Json(argv[index]));
  JsonObject environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    environment.insert_or_assign(text.substr(0, equals),
                                 Json(equals == std::string::npos ? "" : text.substr(equals + 1)));
  }
  std::error_code unknown;
  const Json record = JsonObject{{"argv", Json(std::move(arguments))},
                                 {"cwd", Json(std::filesystem::current_path(unknown).string())},
                                 {"environment", Json(std::move(environment))},
                                 {"pid", Json(static_cast<std::int64_t>(::getpid()))}};
  append(folder / "launch.json", foundation::writeJson(record).value_or("{}"));
}

Json textResult(const std::string& text) {
  return JsonObject{{"content", JsonArray{JsonObject{{"text", Json(text)}, {"type", Json("text")}}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--record") {
    std::cerr << "usage: stand-in-mcp-tool-server --record <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  recordLaunch(folder, argc, argv);
  std::optional<Json> callAsking;  // the id of the call whose elicitation is open
  for (std::string line; std::getline(std::cin, line);) {
    append(folder / "received.jsonl", line + "\n");
    const auto message = foundation::readJson(line);
    if (!message || message->ifObject() == nullptr) continue;
    const Json* id = message->find("id");
    const std::string* method = message->findString("method");
    const Json* params = message->find("params");
    if (method == nullptr) {
      // A reply: the open elicitation's answer ends the call that asked it.
      if (id != nullptr && *id == Json("elicit-1") && callAsking) {
        const Json* reply = message->find("result") != nullptr ? message->find("result") : message->find("error");
        send(JsonObject{
            {"id", *callAsking},
            {"result", textResult("answer: " + foundation::writeJson(reply ? *reply : Json()).value_or(""))}});
        callAsking.reset();
      }
      continue;
    }
    if (*method == "initialize" && id != nullptr) {
      const Json* version = params != nullptr ? params->find("protocolVersion") : nullptr;
      send(JsonObject{{"id", *id},
                      {"result", JsonObject{{"capabilities", JsonObject{{"tools", JsonObject{}}}},
                                            {"protocolVersion", version != nullptr ? *version : Json("2025-06-18")},
                                            {"serverInfo", JsonObject{{"name", Json("stand-in-mcp-tool-server")},
                                                                      {"version", Json("1")}}}}}});
    } else if (*method == "notifications/initialized") {
      send(JsonObject{{"id", Json("server-ping-1")}, {"method", Json("ping")}});
    } else if (*method == "ping" && id != nullptr) {
      send(JsonObject{{"id", *id}, {"result", JsonObject{}}});
    } else if (*method == "tools/call" && id != nullptr) {
      const Json* arguments = params != nullptr ? params->find("arguments") : nullptr;
      const std::string* code = arguments != nullptr ? arguments->findString("code") : nullptr;
      const std::string program = code != nullptr ? *code : "";
      if (program == "ask") {
        callAsking = *id;
        send(JsonObject{
            {"id", Json("elicit-1")},
            {"method", Json("elicitation/create")},
            {"params",
             JsonObject{{"_meta", JsonObject{{"kind", Json("probe")}}},
                        {"message", Json("Allow the probe?")},
                        {"mode", Json("form")},
                        {"requestedSchema",
                         JsonObject{{"properties", JsonObject{{"allowed", JsonObject{{"type", Json("boolean")}}}}},
                                    {"required", JsonArray{Json("allowed")}},
                                    {"type", Json("object")}}}}}});
      } else if (program == "leave-child") {
        pid_t child = 0;
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* sleepArguments[] = {sleep, seconds, nullptr};
        if (::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, sleepArguments, environ) == 0) {
          append(folder / "left-child.pid", std::to_string(child));
        }
        send(JsonObject{{"id", *id}, {"result", textResult("left a child")}});
      } else if (program == "quit") {
        std::cerr << "quitting on request" << std::endl;
        return 3;
      } else if (program == "fail") {
        Json result = textResult("the program failed");
        result.ifObject()->insert_or_assign("isError", Json(true));
        send(JsonObject{{"id", *id}, {"result", std::move(result)}});
      } else {
        Json result = textResult("ran " + program);
        result.ifObject()->insert_or_assign("_meta", JsonObject{{"seen", Json(true)}});
        send(JsonObject{{"id", *id}, {"result", std::move(result)}});
      }
    } else if (id != nullptr) {
      send(
          JsonObject{{"error", JsonObject{{"code", Json(std::int64_t{-32601})}, {"message", Json("Method not found")}}},
                     {"id", *id}});
    }
  }
  append(folder / "ended", "input ended\n");
  return 0;
}
