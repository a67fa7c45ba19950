#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "foundation/json/json_text.hpp"
#include "foundation/text/form_urlencoded.hpp"

namespace stand_ins {
namespace {

using namespace std::string_view_literals;

constexpr auto kLongestPause = std::chrono::milliseconds(30'000);
constexpr int kRedirectStatuses[] = {301, 302, 303, 307, 308};

StandInResponse notFound() { return {404, {{"Content-Type", "text/plain"}}, "not found\n"}; }

std::string contentTypeOf(const std::filesystem::path& file) {
  static const std::map<std::string, std::string, std::less<>> types{
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".txt", "text/plain; charset=utf-8"}, {".png", "image/png"},     {".pdf", "application/pdf"},
      {".json", "application/json"}};
  const auto found = types.find(file.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

// Only a plain name of the folder itself: no separator, no parent, no hidden file.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.size() <= 255 &&
         std::ranges::all_of(name, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
         });
}

std::optional<int> numberOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

struct Target {
  std::vector<std::string_view> segments;
  std::string_view query;
};

Target split(std::string_view target) {
  Target parts;
  const auto question = target.find('?');
  if (question != std::string_view::npos) parts.query = target.substr(question + 1);
  std::string_view path = target.substr(0, question);
  while (!path.empty()) {
    path.remove_prefix(1);
    const auto slash = path.find('/');
    parts.segments.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  return parts;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  for (auto& [key, value] : foundation::text::formUrldecode(query)) {
    if (key == name) return value;
  }
  return std::nullopt;
}

StandInResponse redirect(int status, std::string location) {
  return {status, {{"Location", std::move(location)}, {"Content-Type", "text/plain"}}, "redirected\n"};
}

// Each hop points at the next relative to itself; the last at the local path asked for. A target that
// would leave this server is refused: the chain is no open redirect.
StandInResponse redirectChain(std::string_view statusText, std::string_view hopsText, std::string_view query) {
  const auto status = numberOf(statusText);
  const auto hops = numberOf(hopsText);
  const auto to = queryValue(query, "to");
  if (!status || std::ranges::find(kRedirectStatuses, *status) == std::end(kRedirectStatuses) || !hops || *hops < 1 ||
      *hops > 64 || !to || !to->starts_with('/') || to->starts_with("//")) {
    return notFound();
  }
  if (*hops == 1) return redirect(*status, *to);
  return redirect(*status, std::to_string(*hops - 1) + "?to=" + foundation::text::formUrlencode(*to));
}

StandInResponse download(std::string_view kind, std::string_view name) {
  if (!isPlainFileName(name)) return notFound();
  const std::string body = "fixture download " + std::string(name) + "\n";
  if (kind == "attachment") {
    return {200,
            {{"Content-Type", "application/octet-stream"},
             {"Content-Disposition", "attachment; filename=\"" + std::string(name) + "\""}},
            body};
  }
  if (kind == "plain") return {200, {{"Content-Type", "application/zip"}}, body};
  if (kind == "inline-attachment") {
    return {200, {{"Content-Type", "text/html"}, {"Content-Disposition", "Attachment; filename=" + std::string(name)}},
            "<p>" + body + "</p>"};
  }
  return notFound();
}

std::string ordersJson(const std::vector<FixtureShopOrder>& orders) {
  foundation::JsonArray list;
  for (const auto& order : orders) {
    foundation::JsonArray fields;
    for (const auto& [name, value] : order) fields.push_back(foundation::Json(foundation::JsonArray{name, value}));
    list.push_back(foundation::Json(std::move(fields)));
  }
  return foundation::writeJson(foundation::Json(std::move(list))).value_or("[]");
}

}  // namespace

FixturePagesServer::FixturePagesServer(std::filesystem::path pages, std::uint16_t port, RequestListener listener)
    : pages_(std::move(pages)), listener_(std::move(listener)) {
  server_ = std::make_unique<LoopbackHttpsServer>(
      std::nullopt, [this](const StandInRequest& request) { return answer(request); }, port);
}

FixturePagesServer::~FixturePagesServer() { server_.reset(); }

std::uint16_t FixturePagesServer::port() const { return server_->port(); }

std::string FixturePagesServer::url(std::string_view site, std::string_view path) const {
  return "http://" + std::string(site) + ":" + std::to_string(port()) + std::string(path);
}

std::string FixturePagesServer::hostResolverRules() {
  return "MAP " + std::string(kFixtureSiteA) + " 127.0.0.1, MAP " + std::string(kFixtureSiteB) + " 127.0.0.1";
}

std::vector<StandInRequest> FixturePagesServer::requests() const { return server_->requests(); }

std::vector<FixtureShopOrder> FixturePagesServer::orders() const {
  const std::lock_guard lock(ordersLock_);
  return orders_;
}

StandInResponse FixturePagesServer::page(std::string_view name, std::uint16_t port) const {
  if (!isPlainFileName(name)) return notFound();
  const auto file = pages_ / std::string(name);
  std::ifstream stream(file, std::ios::binary);
  if (!stream || !std::filesystem::is_regular_file(file)) return notFound();
  std::string body{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  if (file.extension() == ".html") {
    const std::string portText = std::to_string(port);
    for (auto at = body.find("{{port}}"); at != std::string::npos; at = body.find("{{port}}", at + portText.size())) {
      body.replace(at, 8, portText);
    }
  }
  return {200, {{"Content-Type", contentTypeOf(file)}, {"Cache-Control", "no-store"}}, std::move(body)};
}

// Only what the shop's form sends is an order; anything else is refused and kept nowhere.
StandInResponse FixturePagesServer::takeOrder(const StandInRequest& request) {
  if (request.method != "POST") {
    return {405, {{"Allow", "POST"}, {"Content-Type", "text/plain"}}, "an order is a POST of the shop's form\n"};
  }
  const auto type = request.header("Content-Type").value_or("");
  if (!type.starts_with("application/x-www-form-urlencoded")) {
    return {415, {{"Content-Type", "text/plain"}}, "an order is sent as application/x-www-form-urlencoded\n"};
  }
  {
    const std::lock_guard lock(ordersLock_);
    orders_.push_back(foundation::text::formUrldecode(request.body));
  }
  return {303, {{"Location", "/thanks"}, {"Content-Type", "text/plain"}}, "order received\n"};
}

// Answered from the request alone: it may come while the constructor still makes the server, or while
// the destructor takes it down.
StandInResponse FixturePagesServer::answer(const StandInRequest& request) {
  if (listener_) listener_(request);
  const auto [segments, query] = split(request.target);
  if (segments.size() == 1) {
    const auto name = segments[0];
    if (name == "shop.html") return page("shop.html", request.serverPort);
    if (name == "order") return takeOrder(request);
    if (name == "thanks") return page("shop_thanks.html", request.serverPort);
    if (name == "receipt") {
      return {200,
              {{"Content-Type", "application/octet-stream"},
               {"Content-Disposition", "attachment; filename=\"receipt.txt\""},
               {"Cache-Control", "no-store"}},
              std::string(kFixtureShopReceipt)};
    }
    if (name == "orders") return {200, {{"Content-Type", "application/json"}}, ordersJson(orders())};
  }
  if (segments.size() == 2 && segments[0] == "pages") return page(segments[1], request.serverPort);
  if (segments.size() == 3 && segments[0] == "download") return download(segments[1], segments[2]);
  if (segments.size() == 2 && segments[0] == "redirect" && segments[1] == "cycle") {
    return redirect(302, "/redirect/cycle");
  }
  if (segments.size() == 3 && segments[0] == "redirect") return redirectChain(segments[1], segments[2], query);
  if (segments.size() == 3 && segments[0] == "slow") {
    const auto pause = numberOf(segments[1]);
    if (!pause || std::chrono::milliseconds(*pause) > kLongestPause) return notFound();
    auto slow = page(segments[2], request.serverPort);
    slow.delay = std::chrono::milliseconds(*pause);
    return slow;
  }
  if (segments.size() == 1 && segments[0] == "upload") {
    return {200, {{"Content-Type", "text/plain"}}, "received " + std::to_string(request.body.size()) + " bytes\n"};
  }
  return notFound();
}

std::string fixtureRequestLine(const StandInRequest& request) {
  foundation::JsonObject headers;
  for (const auto& [name, value] : request.headers) headers[name] = value;
  const foundation::JsonObject line{{"method", request.method},
                                    {"target", request.target},
                                    {"host", request.header("Host").value_or("")},
                                    {"headers", std::move(headers)},
                                    {"bodyBytes", static_cast<std::int64_t>(request.body.size())}};
  return foundation::writeJson(foundation::Json(line)).value_or("{}");
}

}  // namespace stand_ins
