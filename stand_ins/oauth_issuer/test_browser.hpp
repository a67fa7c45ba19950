#pragma once
// For tests: a "browser" that opens a URL and follows its redirects as a person's browser would (GET,
// the Location of every 3xx, at most ten hops), keeping every step for the test to look at.
#include <string>
#include <vector>

namespace stand_ins {

struct BrowserStep {
  std::string url;
  long status = 0;  // 0 when no answer came
  std::string location;
  std::string content_type;
  std::string body;
  std::string failure;  // why no answer came
};

// How the browser reaches a stand-in: a certificate authority file trusted beside the system's, and a
// connect-to entry ("host:port:address:port") that routes a service's host name to a loopback port.
struct BrowserNetwork {
  std::string certificateAuthority;
  std::string connectTo;
};

// One GET, no redirect followed.
BrowserStep browser_fetch(const std::string& url, const BrowserNetwork& network = {});
// The steps from the first URL to the first answer that is no redirect (or a failure).
std::vector<BrowserStep> browser_open(const std::string& url, const BrowserNetwork& network = {});

}  // namespace stand_ins
