// `stand-in-browser-worker`: plays a browser program worker for the worker coordinator's tests. Started
// as the provider's worker is (one argument, "--browser-program-worker-v1"), it reads the
// "worker:execute" frame and follows the lines of its "code" text, one step a line:
//   frame JSON            writes one frame holding JSON as written (any value, not only objects)
//   repeat N JSON         writes N such frames
//   call METHOD BYTES     writes a "worker:browserCall" of METHOD whose arguments {"padding"} hold a text
//                         of BYTES bytes, its request id "00000000-0000-4000-8000-" and the call's number
//   answers N             reads N frames and keeps them, in order
//   complete-with-answers N  writes "worker:completed" whose result is the list of the kept frames, N times over
//   complete-with-answer-sizes  the same with the byte count of each kept frame's text in place of the frame
//   raw HEX               writes the bytes HEX spells, as they are
//   exit N                exits with status N
//   signal NAME           raises SIGKILL, SIGTERM or SIGSEGV
//   hang                  waits for good (until killed)
//   grow-rss MIB          takes and touches MIB MiB of memory
//   stderr BYTES          writes BYTES bytes to standard error
//   sleep-ms N
//   close-output          closes standard output
// After the last step it waits for the end of its input, then exits with status 0.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json_text.hpp"

namespace {

constexpr foundation::FrameFormat kFormat{foundation::FrameByteOrder::littleEndian, 1'048'576};

[[noreturn]] void fail(std::string_view what) {
  std::fprintf(stderr, "stand-in-browser-worker: %.*s\n", static_cast<int>(what.size()), what.data());
  std::_Exit(90);
}

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("a write failed");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool readExactly(std::string& into, std::size_t size) {
  into.assign(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(STDIN_FILENO, into.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::string readPayload() {
  std::string header;
  if (!readExactly(header, foundation::kFrameLengthBytes)) fail("the input ended before a frame");
  const auto length = foundation::decodeFrameLength(header, kFormat);
  if (!length) fail("a frame length out of range");
  std::string payload;
  if (!readExactly(payload, *length)) fail("the input ended inside a frame");
  return payload;
}

void writePayload(std::string_view payload) {
  const auto frame = foundation::lengthPrefixedFrame(payload, kFormat);
  if (!frame) fail("a frame to write is empty or too large");
  writeAll(STDOUT_FILENO, *frame);
}

foundation::Json parsed(std::string_view text) {
  auto value = foundation::readJson(text, {.maximumDepth = 1'024, .allowScalarTopLevel = true});
  if (!value) fail("a step's JSON does not parse");
  return std::move(*value);
}

std::string written(const foundation::Json& value) {
  auto text = foundation::writeJson(value);
  if (!text) fail("a frame's value has no JSON text");
  return std::move(*text);
}

std::string rest(std::istringstream& line) {
  std::string text;
  std::getline(line >> std::ws, text);
  return text;
}

int signalNamed(std::string_view name) {
  if (name == "SIGKILL") return SIGKILL;
  if (name == "SIGTERM") return SIGTERM;
  if (name == "SIGSEGV") return SIGSEGV;
  fail("an unknown signal name");
}

void growResidentMemory(std::size_t mebibytes) {
  auto* memory = static_cast<char*>(std::malloc(mebibytes << 20));
  if (memory == nullptr) fail("no memory to grow into");
  // Stores through a volatile pointer: memory written and never read is otherwise no memory at all once
  // the compiler optimises.
  volatile char* touched = memory;
  for (std::size_t offset = 0; offset < (mebibytes << 20); offset += 4'096) touched[offset] = 1;
}

void waitForEndOfInput() {
  char bytes[4'096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "--browser-program-worker-v1") fail("started without its one argument");
  const foundation::Json execute = parsed(readPayload());
  const std::string* code = execute.findString("code");
  if (code == nullptr || execute.findString("kind") == nullptr || *execute.findString("kind") != "worker:execute") {
    fail("the first frame is no worker:execute");
  }
  std::istringstream script(*code);
  std::string text;
  foundation::JsonArray answers;
  int calls = 0;
  while (std::getline(script, text)) {
    std::istringstream line(text);
    std::string step;
    line >> step;
    if (step.empty()) continue;
    if (step == "frame") {
      writePayload(rest(line));
    } else if (step == "repeat") {
      int count = 0;
      line >> count;
      const std::string payload = rest(line);
      for (int i = 0; i < count; ++i) writePayload(payload);
    } else if (step == "call") {
      std::string method;
      std::size_t bytes = 0;
      line >> method >> bytes;
      char requestID[40];
      std::snprintf(requestID, sizeof requestID, "00000000-0000-4000-8000-%012d", ++calls);
      writePayload(written(foundation::JsonObject{{"arguments", foundation::JsonObject{{"padding", std::string(bytes, 'p')}}},
                                                  {"kind", "worker:browserCall"},
                                                  {"method", method},
                                                  {"requestId", std::string(requestID)}}));
    } else if (step == "answers") {
      int count = 0;
      line >> count;
      for (int i = 0; i < count; ++i) answers.push_back(parsed(readPayload()));
    } else if (step == "complete-with-answers") {
      int times = 1;
      line >> times;
      foundation::JsonArray result;
      for (int i = 0; i < times; ++i) result.insert(result.end(), answers.begin(), answers.end());
      writePayload(written(foundation::JsonObject{{"kind", "worker:completed"}, {"result", result}}));
    } else if (step == "complete-with-answer-sizes") {
      foundation::JsonArray sizes;
      for (const auto& answer : answers) sizes.emplace_back(static_cast<long long>(written(answer).size()));
      writePayload(written(foundation::JsonObject{{"kind", "worker:completed"}, {"result", sizes}}));
    } else if (step == "raw") {
      std::string hex;
      line >> hex;
      std::string bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      writeAll(STDOUT_FILENO, bytes);
    } else if (step == "exit") {
      int status = 0;
      line >> status;
      std::_Exit(status);
    } else if (step == "signal") {
      std::string name;
      line >> name;
      // Dies by the signal itself, even where a sanitizer has put a handler of its own on it.
      const int number = signalNamed(name);
      ::signal(number, SIG_DFL);
      ::raise(number);
    } else if (step == "hang") {
      for (;;) ::pause();
    } else if (step == "grow-rss") {
      std::size_t mebibytes = 0;
      line >> mebibytes;
      growResidentMemory(mebibytes);
    } else if (step == "stderr") {
      std::size_t bytes = 0;
      line >> bytes;
      writeAll(STDERR_FILENO, std::string(bytes, 'e'));
    } else if (step == "sleep-ms") {
      int milliseconds = 0;
      line >> milliseconds;
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    } else if (step == "close-output") {
      ::close(STDOUT_FILENO);
    } else {
      fail("an unknown step");
    }
  }
  waitForEndOfInput();
  return 0;
}
