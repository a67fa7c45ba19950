#include "browser_provider/transport/host_connection/zurirevi_request_sequence.hpp"

namespace browser_provider {

std::string CorvaneZurireviRequestSequence::next() {
  for (auto digit = lastIssued_.rbegin(); digit != lastIssued_.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return lastIssued_;
    }
    *digit = '0';
  }
  lastIssued_.insert(lastIssued_.begin(), '1');
  return lastIssued_;
}

}  // namespace browser_provider
