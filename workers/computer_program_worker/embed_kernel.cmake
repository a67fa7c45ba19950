# cmake -DOUTPUT=<file.cpp> -DSOURCES=<a.js;b.js;...> -P embed_kernel.cmake: writes the kernel text, the
# sources joined in order, as a byte array (a string literal this long is beyond what ISO C++ promises).
set(text "")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" part HEX)
  string(APPEND text "${part}")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${text}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "// Generated from kernel/*.js by embed_kernel.cmake.
#include \"workers/computer_program_worker/computer_kernel_text.hpp\"

namespace workers {
namespace {
constexpr unsigned char kComputerKernelBytes[] = {
${bytes}};
}  // namespace

std::string_view computerKernelText() {
  return std::string_view(reinterpret_cast<const char*>(kComputerKernelBytes), sizeof kComputerKernelBytes);
}

}  // namespace workers
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
