#pragma once
// For the sign-in tests and benchmarks: a URL opener that plays the web sign-in page as the browser
// shows it. It answers through the loopback callback server (the OPTIONS preflight and the POST, with
// the page's origin, host and nonce, over real HTTP), through the deep link, not at all, or refuses to
// open the page.
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/account/native_sign_in/testing/loopback_http_test_client.hpp"

namespace wayfern::testing {

class SignInPagePlayer final : public DesktopURLOpening {
 public:
  enum class Answer { post, deepLink, nothing, refuse };
  SignInPagePlayer(Answer answer, std::string origin, std::string callbackToken)
      : answer_(answer), origin_(std::move(origin)), callbackToken_(std::move(callbackToken)) {}

  boost::asio::awaitable<bool> openURL(std::string url) override {
    opened.push_back(url);
    if (answer_ == Answer::refuse) co_return false;
    const auto page = boost::urls::parse_uri(url).value();
    std::map<std::string, std::string> query;
    for (const auto& item : page.params()) query[item.key] = item.value;
    const auto port = static_cast<std::uint16_t>(std::stoi(query["native_port"]));
    const std::string nonce = query["native_nonce"];
    if (answer_ == Answer::post) {
      visitor_ = std::jthread([port, nonce, origin = origin_, token = callbackToken_] {
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        exchangeWithCallbackServer(port, callbackRequest("OPTIONS", host + "Origin: " + origin + "\r\n"));
        exchangeWithCallbackServer(
            port, callbackRequest("POST", host + "Origin: " + origin + "\r\nContent-Type: application/json\r\n",
                                  R"({"token":")" + token + R"(","nonce":")" + nonce + R"("})"));
      });
    }
    if (answer_ == Answer::deepLink) {
      deepLink = "corvane-talvo://auth/native-callback?nonce=" + nonce + "&token=" + callbackToken_;
    }
    co_return true;
  }

  std::vector<std::string> opened;
  std::string deepLink;

 private:
  Answer answer_;
  std::string origin_;
  std::string callbackToken_;
  std::jthread visitor_;
};

}  // namespace wayfern::testing
