#include "app/account/relay_supervision/macos_responses_relay_diagnostics.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using ChannelFailure = ResponsesRelayDiagnosticChannelFailure;
using ChannelCase = ResponsesRelayDiagnosticChannelFailure::Case;

const std::string kMarker(kResponsesRelayDiagnosticMarker);
const std::string kRequestRecord =
    R"({"schemaVersion":1,"kind":"request","occurredAt":"2026-12-17T10:00:00.123Z","service":"vodidud",)"
    R"("threadId":"t-1","model":"","phase":"response_stream","outcome":"upstream_read_error","terminalObserved":false,)"
    R"("inspectionIncomplete":false,"upstreamEOF":false,"requestCancelled":false,"causeTruncated":false,"httpStatus":200})";

// A reader on a real pipe that the test writes; its evidence in order.
class RelayDiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(ends_, O_CLOEXEC), 0);
    reader_ = MacOSResponsesRelayDiagnostics::attach(ends_[0], [this](const ResponsesRelayDiagnosticEvidence& evidence) {
      evidence_.push_back(evidence);
    });
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    ::close(ends_[0]);
    if (ends_[1] >= 0) ::close(ends_[1]);
  }

  void write(const std::string& bytes) { ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  bool step() { return reader_->readabilityStep(ends_[0]); }
  void closeWriter() {
    ::close(ends_[1]);
    ends_[1] = -1;
  }
  std::vector<std::string> codes() const {
    std::vector<std::string> codes;
    for (const auto& evidence : evidence_) codes.push_back(evidence.code());
    return codes;
  }

  int ends_[2] = {-1, -1};
  std::shared_ptr<MacOSResponsesRelayDiagnostics> reader_;
  std::vector<ResponsesRelayDiagnosticEvidence> evidence_;
};

TEST_F(RelayDiagnosticsTest, AcceptsRecordsSplitAnywhereAndSkipsOtherOutput) {
  write("panic: something else\n\n" + kMarker.substr(0, 10));
  EXPECT_FALSE(step());
  write(kMarker.substr(10) + kRequestRecord.substr(0, 30));
  EXPECT_FALSE(step());
  write(kRequestRecord.substr(30) + "\n" + "corvane-talvo-relay\n");
  EXPECT_FALSE(step());
  ASSERT_EQ(codes(), std::vector<std::string>{"upstream_read_error"});
  const auto attributes = evidence_[0].reportAttributes();
  EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"source", "responses_relay"},
                                                            {"occurredAt", "2026-12-17T10:00:00.123Z"},
                                                            {"threadId", "t-1"},
                                                            {"model_service", "vodidud"},
                                                            {"phase", "response_stream"}}));
  EXPECT_NE(evidence_[0].jsonText().find(R"("model":"")"), std::string::npos) << "present, though empty";
  closeWriter();
  EXPECT_TRUE(step());
  EXPECT_EQ(codes().size(), 1u) << "nothing was pending at the end";
}

TEST_F(RelayDiagnosticsTest, ReportsWhatIsWrongWithTheChannel) {
  const std::string overflow = R"({"schemaVersion":1,"kind":"overflow","occurredAt":"2026-12-17T10:00:00Z","droppedRecords":3,"httpStatus":500})";
  write(kMarker + overflow + "\n");
  write(kMarker + "\n");
  write(kMarker + R"({"schemaVersion":2,"kind":"request","occurredAt":"2026-12-17T10:00:00Z"})" + "\n");
  write(kMarker + R"({"schemaVersion":1,"kind":"overflow","occurredAt":"2026-12-17T10:00:00+00:00","droppedRecords":3})" + "\n");
  write(kMarker + R"({"schemaVersion":1,"kind":"overflow","occurredAt":"2026-12-17T10:00:00Z","droppedRecords":0})" + "\n");
  std::string tooLong = kMarker + std::string(20'480 - kMarker.size() + 1, 'x');
  write(tooLong.substr(0, 8'000));
  EXPECT_FALSE(step());
  write(tooLong.substr(8'000) + "more\n" + kMarker + "{");
  EXPECT_FALSE(step());
  closeWriter();
  EXPECT_TRUE(step());
  EXPECT_EQ(codes(), (std::vector<std::string>{"diagnostic_records_dropped", "diagnostic_record_invalid",
                                               "diagnostic_schema_unsupported", "diagnostic_record_invalid",
                                               "diagnostic_record_invalid", "diagnostic_record_too_large",
                                               "diagnostic_record_incomplete"}));
  EXPECT_EQ(evidence_[2].jsonText(), R"({"code":"diagnostic_schema_unsupported","schemaVersion":2})");
  EXPECT_EQ(evidence_[5].reportAttributes(), (std::map<std::string, std::string>{{"source", "responses_relay"}}));
  EXPECT_TRUE(step()) << "a finished channel reads no more";
}

TEST_F(RelayDiagnosticsTest, ALineOfExactlyTheLimitIsStillRead) {
  std::string record = kRequestRecord;
  record.insert(record.size() - 1, R"(,"padding":")" + std::string(20'480 - kMarker.size() - record.size() - 13, 'p') + "\"");
  ASSERT_EQ(kMarker.size() + record.size(), 20'480u);
  write(kMarker + record + "\n");
  EXPECT_FALSE(step());
  EXPECT_EQ(codes(), std::vector<std::string>{"upstream_read_error"});
}

TEST_F(RelayDiagnosticsTest, TheFinalDrainStopsAfterItsReadsAndEndsTheChannel) {
  ASSERT_EQ(::fcntl(ends_[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
  const std::string line = kMarker + kRequestRecord + "\n";
  std::string many;
  while (many.size() < 300'000) many += line;
  write(many);
  reader_->finalDrain(ends_[0]);
  ASSERT_GE(evidence_.size(), 2u);
  EXPECT_EQ(evidence_[evidence_.size() - 2].code(), "diagnostic_drain_limit_reached");
  EXPECT_EQ(evidence_.back().code(), "diagnostic_record_incomplete");
  EXPECT_TRUE(step());
}

TEST(RelayDiagnosticRecordTest, RecordRules) {
  const auto record = [](std::string members) {
    return decodeResponsesRelayDiagnostic(R"({"schemaVersion":1,"kind":"request","phase":"request","outcome":"cancelled",)"
                                          R"("terminalObserved":true,"inspectionIncomplete":false,"upstreamEOF":true,)"
                                          R"("requestCancelled":true,"causeTruncated":false)" + members + "}");
  };
  const std::pair<std::string, bool> cases[] = {
      {R"(,"occurredAt":"2026-12-17T10:00:00Z")", true},
      {R"(,"occurredAt":"2026-12-17T10:00:00.123456789Z")", true},
      {R"(,"occurredAt":"2026-12-17T10:00:00+00:00")", false},
      {R"(,"occurredAt":"2026-02-30T10:00:00Z")", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00.)" + std::string(44, '1') + "Z\"", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","httpStatus":100)", true},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","httpStatus":999)", true},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","httpStatus":99)", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","httpStatus":1000)", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","elapsedMs":0)", true},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","elapsedMs":-1)", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","service":"other")", false},
      {R"(,"occurredAt":"2026-12-17T10:00:00Z","model":")" + std::string(257, 'm') + "\"", false},
  };
  for (const auto& [members, valid] : cases) {
    const auto decoded = record(members);
    ASSERT_TRUE(decoded.has_value()) << members;
    EXPECT_EQ(isValid(*decoded), valid) << members;
  }
  EXPECT_FALSE(decodeResponsesRelayDiagnostic(R"({"schemaVersion":1,"kind":"request"})").has_value())
      << "occurredAt is required";
  const auto withoutEOF = decodeResponsesRelayDiagnostic(
      R"({"schemaVersion":1,"kind":"request","occurredAt":"2026-12-17T10:00:00Z","phase":"request","outcome":"cancelled",)"
      R"("terminalObserved":true,"inspectionIncomplete":false,"requestCancelled":true,"causeTruncated":false})");
  ASSERT_TRUE(withoutEOF.has_value());
  EXPECT_FALSE(isValid(*withoutEOF));
}

}  // namespace
}  // namespace wayfern
