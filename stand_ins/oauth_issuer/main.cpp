// The stand-in OAuth issuer: the authorization redirect and the token endpoint (code, token-exchange and
// refresh grants), on an ephemeral IPv4 loopback port. It prints
// "http://127.0.0.1:<port>" and a line feed on standard output once it listens, then serves one
// connection at a time until SIGTERM or SIGINT. Switches script each answer (see README.md).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/form_urlencoded.hpp"

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::asio::ip::tcp;
using foundation::Json;
using foundation::JsonObject;

struct ScriptedAnswer {
  unsigned status = 200;
  std::optional<std::string> body;  // replaces the normal body
};

struct Options {
  std::string claimsOrigin = CT_VODIDUD_API_ORIGIN;
  std::string accountId = "account-1";
  std::string email = "person@example.test";
  std::string plan = "plus";
  bool fedramp = false;
  long long expiresAt = 4102444800;  // 2100-01-01
  std::optional<std::string> authorizeError;
  std::optional<std::string> authorizeErrorDescription;
  std::optional<std::string> authorizeState;  // replaces the state sent back
  ScriptedAnswer codeAnswer;
  ScriptedAnswer apiKeyAnswer;
  ScriptedAnswer refreshAnswer;
  long tokenDelayMilliseconds = 0;
  std::optional<std::string> recordPath;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "stand-in-oauth-issuer: %s\n", message.c_str());
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--fedramp") {
      options.fedramp = true;
      continue;
    }
    if (i + 1 >= argc) fail("missing value for " + std::string(flag));
    const std::string value = argv[++i];
    auto number = [&] { return std::stol(value); };
    if (flag == "--account-id") options.accountId = value;
    else if (flag == "--email") options.email = value;
    else if (flag == "--plan") options.plan = value;
    else if (flag == "--expires-at") options.expiresAt = std::stoll(value);
    else if (flag == "--authorize-error") options.authorizeError = value;
    else if (flag == "--authorize-error-description") options.authorizeErrorDescription = value;
    else if (flag == "--authorize-state") options.authorizeState = value;
    else if (flag == "--code-status") options.codeAnswer.status = static_cast<unsigned>(number());
    else if (flag == "--code-body") options.codeAnswer.body = value;
    else if (flag == "--api-key-status") options.apiKeyAnswer.status = static_cast<unsigned>(number());
    else if (flag == "--refresh-status") options.refreshAnswer.status = static_cast<unsigned>(number());
    else if (flag == "--refresh-body") options.refreshAnswer.body = value;
    else if (flag == "--token-delay-ms") options.tokenDelayMilliseconds = number();
    else if (flag == "--record") options.recordPath = value;
    else fail("unknown switch " + std::string(flag));
  }
  return options;
}

std::string base64URLJson(const Json& value) { return foundation::base64URLEncode(*foundation::writeJson(value)); }

// Unsigned tokens: the sign-in never checks a signature, only the claims.
std::string unsignedJwt(const Json& payload) {
  return base64URLJson(JsonObject{{"alg", "none"}, {"typ", "JWT"}}) + "." + base64URLJson(payload) + ".c2lnbmF0dXJl";
}

struct Issuer {
  Options options;
  std::map<std::string, std::string> challengeByCode;  // issued codes and their PKCE challenges
  int issued = 0;
  // A delayed token answer ends its wait at the stop signal, so a long delay never holds the stop.
  std::mutex stopMutex;
  std::condition_variable stopRequested;
  bool stopping = false;

  JsonObject authClaims() const {
    return {{"vodidud_account_id", options.accountId},
            {"vodidud_plan_type", options.plan},
            {"vodidud_user_id", "user-1"},
            {"vodidud_account_is_fedramp", options.fedramp}};
  }

  std::string idToken() const {
    return unsignedJwt(JsonObject{{"email", options.email},
                                  {"exp", options.expiresAt},
                                  {options.claimsOrigin + "/auth", authClaims()}});
  }

  std::string accessToken() const {
    return unsignedJwt(JsonObject{{"exp", options.expiresAt},
                                  {"n", static_cast<long long>(issued)},
                                  {options.claimsOrigin + "/auth", authClaims()}});
  }

  std::string tokenReply() {
    ++issued;
    return *foundation::writeJson(JsonObject{{"id_token", idToken()},
                                             {"access_token", accessToken()},
                                             {"refresh_token", "refresh-" + std::to_string(issued)},
                                             {"token_type", "Bearer"}});
  }
};

void record(const Options& options, const std::string& line) {
  if (!options.recordPath) return;
  std::ofstream out(*options.recordPath, std::ios::app);
  out << line << '\n';
}

http::response<http::string_body> answer(unsigned status, std::string contentType, std::string body) {
  http::response<http::string_body> response(static_cast<http::status>(status), 11);
  response.set(http::field::content_type, contentType);
  response.set(http::field::connection, "close");
  response.set("x-request-id", "stand-in-request");
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

std::map<std::string, std::string> formPairs(std::string_view text) {
  std::map<std::string, std::string> pairs;
  for (auto& [name, value] : foundation::text::formUrldecode(text)) pairs[name] = value;
  return pairs;
}

http::response<http::string_body> authorize(Issuer& issuer, const boost::urls::url_view& url) {
  const auto query = formPairs(url.has_query() ? std::string_view(url.encoded_query()) : "");
  const auto redirect = query.find("redirect_uri");
  if (redirect == query.end()) return answer(400, "text/plain", "redirect_uri is missing");
  std::vector<foundation::text::FormPair> back;
  const std::string state = issuer.options.authorizeState.value_or(query.contains("state") ? query.at("state") : "");
  if (issuer.options.authorizeError) {
    back.emplace_back("error", *issuer.options.authorizeError);
    if (issuer.options.authorizeErrorDescription) back.emplace_back("error_description", *issuer.options.authorizeErrorDescription);
  } else {
    const std::string code = "code-" + std::to_string(issuer.challengeByCode.size() + 1);
    issuer.challengeByCode[code] = query.contains("code_challenge") ? query.at("code_challenge") : "";
    back.emplace_back("code", code);
  }
  back.emplace_back("state", state);
  http::response<http::string_body> response = answer(302, "text/plain", "");
  response.set(http::field::location, redirect->second + "?" + foundation::text::formUrlencodePairs(back));
  return response;
}

http::response<http::string_body> scripted(const ScriptedAnswer& scriptedAnswer, std::string normalBody) {
  return answer(scriptedAnswer.status, "application/json", scriptedAnswer.body.value_or(std::move(normalBody)));
}

http::response<http::string_body> token(Issuer& issuer, const http::request<http::string_body>& request) {
  if (issuer.options.tokenDelayMilliseconds > 0) {
    std::unique_lock lock(issuer.stopMutex);
    issuer.stopRequested.wait_for(lock, std::chrono::milliseconds(issuer.options.tokenDelayMilliseconds),
                                  [&] { return issuer.stopping; });
  }
  const std::string contentType(request[http::field::content_type]);
  std::map<std::string, std::string> fields;
  if (contentType.starts_with("application/json")) {
    const auto json = foundation::readJson(request.body());
    if (!json || !json->ifObject()) return answer(400, "application/json", R"({"error":"invalid_request"})");
    for (const auto& [name, value] : *json->ifObject()) {
      if (value.ifString()) fields[name] = *value.ifString();
    }
  } else {
    fields = formPairs(request.body());
  }
  const std::string grant = fields["grant_type"];
  if (grant == "authorization_code") {
    const auto issued = issuer.challengeByCode.find(fields["code"]);
    const bool verifierMatches =
        issued != issuer.challengeByCode.end() &&
        foundation::base64URLEncode(std::string_view(reinterpret_cast<const char*>(foundation::sha256(fields["code_verifier"]).data()), 32)) ==
            issued->second;
    if (!verifierMatches) {
      return answer(400, "application/json", R"({"error":"invalid_grant","error_description":"unknown code or verifier"})");
    }
    issuer.challengeByCode.erase(issued);
    return scripted(issuer.options.codeAnswer, issuer.tokenReply());
  }
  if (grant == "urn:ietf:params:oauth:grant-type:token-exchange") {
    return scripted(issuer.options.apiKeyAnswer, R"({"access_token":"api-key-1"})");
  }
  if (grant == "refresh_token") return scripted(issuer.options.refreshAnswer, issuer.tokenReply());
  return answer(400, "application/json", R"({"error":"unsupported_grant_type"})");
}

http::response<http::string_body> handle(Issuer& issuer, const http::request<http::string_body>& request) {
  const auto parsed = boost::urls::parse_origin_form(request.target());
  if (!parsed) return answer(400, "text/plain", "bad target");
  const std::string path(parsed->encoded_path());
  record(issuer.options, std::string(request.method_string()) + " " + path + " " + request.body() + " authorization=" +
                             std::string(request[http::field::authorization]));
  if (path == "/oauth/authorize") return authorize(issuer, *parsed);
  if (path == "/oauth/token" && request.method() == http::verb::post) return token(issuer, request);
  return answer(404, "text/plain", "Not Found");
}

}  // namespace

int main(int argc, char** argv) {
  Issuer issuer;
  issuer.options = parse(argc, argv);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  boost::asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  std::printf("http://127.0.0.1:%u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);

  std::thread server([&] {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket(io);
      acceptor.accept(socket, error);
      if (error) return;
      // A browser opens spare connections it may never use; one that sends nothing for a while is
      // dropped, so it cannot hold this one-at-a-time server while the sign-in's token request waits.
      pollfd readable{.fd = socket.native_handle(), .events = POLLIN, .revents = 0};
      if (::poll(&readable, 1, 2000) != 1) continue;
      beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, error);
      if (error) continue;
      auto response = handle(issuer, request);
      http::write(socket, response, error);
      socket.shutdown(tcp::socket::shutdown_both, error);
    }
  });
  signalfd_siginfo information{};
  while (::read(signals, &information, sizeof information) < 0 && errno == EINTR) {
  }
  {
    const std::lock_guard lock(issuer.stopMutex);
    issuer.stopping = true;
  }
  issuer.stopRequested.notify_all();
  // Wakes the blocked accept; the server thread then ends.
  ::shutdown(acceptor.native_handle(), SHUT_RDWR);
  server.join();
  return 0;
}
