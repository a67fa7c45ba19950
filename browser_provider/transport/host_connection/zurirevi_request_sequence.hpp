#pragma once
// The operator request ids of one host connection: "1", "2", … "9", "10", … as decimal text of any
// length, so the host, which accepts only ids that grow from one request to the next, never sees one wrap.
#include <string>

namespace browser_provider {

class CorvaneZurireviRequestSequence {
 public:
  // The id after the last one issued; the first is "1".
  std::string next();
  const std::string& lastIssued() const { return lastIssued_; }

 private:
  std::string lastIssued_ = "0";
};

}  // namespace browser_provider
