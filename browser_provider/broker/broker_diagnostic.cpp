#include "browser_provider/broker/broker_diagnostic.hpp"

#include <unistd.h>

#include <cerrno>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

void writeBrokerDiagnostic(const foundation::JsonObject& object, int descriptor) {
  auto line = encodedData(foundation::Json(object));
  if (!line) return;
  line->push_back('\n');
  // One write, so lines of several threads never interleave; a short write leaves nothing to recover.
  while (::write(descriptor, line->data(), line->size()) < 0 && errno == EINTR) {
  }
}

}  // namespace browser_provider
