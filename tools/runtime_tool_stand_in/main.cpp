// Stands in for one of the small programs of the agent runtime package: it says which one it is.
#include <cstdio>

int main() {
  std::puts(CT_RUNTIME_TOOL_NAME);
  return 0;
}
