#pragma once
// Where the engine writes the lines for one of its MCP servers. The program's link is the server's
// standard input; unit tests record the lines.
#include <string_view>

namespace stand_in {

class McpServerLink {
 public:
  virtual ~McpServerLink() = default;
  // One JSON-RPC line, line feed included; false when the server can no longer be written to.
  virtual bool send(std::string_view line) = 0;
};

}  // namespace stand_in
