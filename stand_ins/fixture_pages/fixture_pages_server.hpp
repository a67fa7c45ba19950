#pragma once
// The web pages the browser tests drive: a plain HTTP server on the loopback interface, on a free port,
// serving the committed pages of a folder under two site names (chromium maps both to the loopback
// address with `hostResolverRules`), downloads with and without a Content-Disposition, redirect chains,
// slow answers, an upload target for file inputs, a shop that keeps each order, and a log of every request
// it received.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

// The two site names: pages of one embed pages of the other as out-of-process frames.
inline constexpr std::string_view kFixtureSiteA = "site-a.test";
inline constexpr std::string_view kFixtureSiteB = "site-b.test";

// What the shop's receipt download holds, byte for byte: a line break of each kind and bytes that are no
// text, so that a copy changed on its way shows.
inline constexpr char kFixtureShopReceiptBytes[] =
    "Fixture shop receipt\r\nOrder 1: one copy of the fixture catalogue\n\x00\x01\xfe\xff end\n";
inline constexpr std::string_view kFixtureShopReceipt{kFixtureShopReceiptBytes, sizeof kFixtureShopReceiptBytes - 1};

// One order as the shop received it: the form's name=value pairs in the order they were sent.
using FixtureShopOrder = std::vector<std::pair<std::string, std::string>>;

// Routes (the path; the query only where named):
//   /pages/<name>                 a file of the folder; "{{port}}" in an .html file becomes the port
//   /download/attachment/<name>   application/octet-stream with Content-Disposition: attachment
//   /download/plain/<name>        application/zip without Content-Disposition
//   /download/inline-attachment/<name>  text/html with "Attachment; filename=<name>"
//   /redirect/<status>/<hops>?to=<local path>  <hops> redirects of <status> (301 302 303 307 308), each
//                                 Location relative, then to the local path
//   /redirect/cycle               a 302 to itself
//   /slow/<milliseconds>/<name>   the page <name> after that pause (at most 30 s)
//   /upload                       any method; answers the number of body bytes received
//   /shop.html                    the shop: name and e-mail fields and a "Place order" button
//   /order                        POST of the shop's form (application/x-www-form-urlencoded): keeps the
//                                 order and sends the browser on to /thanks (303)
//   /thanks                       the thank-you page with the "Download the receipt" link
//   /receipt                      the receipt as an attachment (receipt.txt)
//   /orders                       the orders kept so far as JSON: [[["name", "value"], ...], ...]
// Anything else, and a name that is not a plain file name of the folder, is a 404.
class FixturePagesServer {
 public:
  using RequestListener = std::function<void(const StandInRequest&)>;

  // Port 0 takes a free port. `listener`, when given, sees each request as it arrives (on the server's thread).
  explicit FixturePagesServer(std::filesystem::path pages, std::uint16_t port = 0, RequestListener listener = nullptr);
  ~FixturePagesServer();
  FixturePagesServer(const FixturePagesServer&) = delete;
  FixturePagesServer& operator=(const FixturePagesServer&) = delete;

  std::uint16_t port() const;
  // "http://<site>:<port><path>".
  std::string url(std::string_view site, std::string_view path) const;
  // chromium's `--host-resolver-rules` value that sends both site names to this server.
  static std::string hostResolverRules();
  // Every request received so far, in arrival order.
  std::vector<StandInRequest> requests() const;
  // Every order the shop kept so far, in arrival order.
  std::vector<FixtureShopOrder> orders() const;

 private:
  StandInResponse answer(const StandInRequest& request);
  // The file `name`, "{{port}}" in an .html file replaced with `port`.
  StandInResponse page(std::string_view name, std::uint16_t port) const;
  StandInResponse takeOrder(const StandInRequest& request);

  std::filesystem::path pages_;
  RequestListener listener_;
  mutable std::mutex ordersLock_;
  std::vector<FixtureShopOrder> orders_;
  std::unique_ptr<LoopbackHttpsServer> server_;
};

// A received request as one compact JSON line: method, target, host, the headers and the body's size.
std::string fixtureRequestLine(const StandInRequest& request);

}  // namespace stand_ins
