#include "app/companion/bindings/thread_window_binding_envelope.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/companion/bindings/testing/binding_file_fixture.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "foundation/testing/failing_files.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using StoreFailure = ThreadWindowBindingStoreFailure;
using PersistenceFailure = ThreadWindowBindingPersistenceFailure;
using IntegrityFailure = ThreadWindowBindingStoreIntegrityFailure;

const std::string kFirstMessageRecord =
    R"({"createdAt":1798675200123.456,"creationSource":{"userConfirmed":{}},)"
    R"("evidence":[{"userConfirmed":{}},{"currentWindowInstance":{"_0":{)"
    R"("captureScopeID":{"rawValue":"5C0FE000-0000-4000-8000-000000000002"},"capturedAt":1798675200123.456,)"
    R"("identity":{"processID":77,"windowID":4201},"observationID":{"rawValue":"0B5E0000-0000-4000-8000-000000000001"}}}}],)"
    R"("id":{"rawValue":"A0000000-0000-4000-8000-00000000000A"},"lifecycle":{"active":{}},)"
    R"("recoveryDescriptor":{"accessibilityRole":"AXWindow","accessibilitySubrole":"AXStandardWindow",)"
    R"("bundleIdentifier":"org.example.Editor",)"
    R"("titleDigest":{"hexadecimalSHA256":"8a7525b1492fb84833f5c4a69b30f4bfbb134f9b666b61a2c1872d63d234c085"}},)"
    R"("relation":{"origin":{}},"revision":{"rawValue":0},"threadID":"thr_first","updatedAt":1798675200123.456})";

std::string envelopeText(std::uint32_t schemaVersion, const std::string& records) {
  return R"({"bindings":[)" + records + R"(],"schemaVersion":)" + std::to_string(schemaVersion) + "}";
}

// The record with one member's value replaced.
std::string recordWith(const std::string& from, const std::string& to) {
  std::string record = kFirstMessageRecord;
  const auto at = record.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from + " in the record");
  return record.replace(at, from.size(), to);
}

class ThreadWindowBindingEnvelopeTest : public ::testing::Test, protected testing::BindingFileFixture {};

TEST_F(ThreadWindowBindingEnvelopeTest, WritesOneCompactLineWithEveryObjectsKeysInCodePointOrder) {
  const ThreadWindowBindingSnapshot binding = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand());
  ASSERT_TRUE(persistBindingEnvelope(bindingFile(), std::vector{binding}));
  EXPECT_EQ(storedBytes(), envelopeText(3, kFirstMessageRecord));

  const auto reloaded = loadBindingEnvelope(bindingFile());
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->schemaVersion, 3u);
  EXPECT_EQ(reloaded->bindings, std::vector{binding});
}

TEST_F(ThreadWindowBindingEnvelopeTest, AMissingFileIsAnEmptyEnvelopeAndCreatesNothing) {
  const auto loaded = loadBindingEnvelope(bindingFile());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->bindings.empty());
  EXPECT_FALSE(std::filesystem::exists(fileURL().parent_path()));
}

TEST_F(ThreadWindowBindingEnvelopeTest, MigratesSchemaTwoAndAnEmptySchemaOneOnceToSchemaThree) {
  // Binding B of another window, its identifier written in either case.
  const auto bindingB = [](const std::string& id) {
    std::string record = recordWith(R"("A0000000-0000-4000-8000-00000000000A")", id);
    return record.replace(record.find(R"("windowID":4201)"), 15, R"("windowID":4202)");
  };
  const std::string lowerCaseID = bindingB(R"("b0000000-0000-4000-8000-00000000000b")");
  const std::string upperCaseID = bindingB(R"("B0000000-0000-4000-8000-00000000000B")");
  struct Case {
    std::string name;
    std::string stored;
    std::string migrated;
  };
  const Case cases[] = {
      {"schema 2 with its records in order", envelopeText(2, upperCaseID + "," + kFirstMessageRecord),
       envelopeText(3, upperCaseID + "," + kFirstMessageRecord)},
      {"schema 2, keys unsorted and spaced, identifiers in lower case",
       " {\"schemaVersion\" : 2, \"bindings\" : [" + lowerCaseID + "]}\n", envelopeText(3, upperCaseID)},
      {"an empty schema 1", R"({"schemaVersion":1,"bindings":[],"other":{"kept":false}})", envelopeText(3, "")},
  };
  for (const Case& c : cases) {
    placeBindingFile(c.stored);
    std::atomic<int> writes = 0;
    const ThreadWindowBindingFile file = countingWrites(writes);
    const auto loaded = loadBindingEnvelope(file);
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(storedBytes(), c.migrated) << c.name;
    EXPECT_EQ(writes, 1) << c.name;
    const auto again = loadBindingEnvelope(file);
    ASSERT_TRUE(again) << c.name;
    EXPECT_EQ(again->bindings, loaded->bindings) << c.name;
    EXPECT_EQ(writes, 1) << c.name << ": a migrated file is not rewritten";
  }
}

TEST_F(ThreadWindowBindingEnvelopeTest, RefusesWhatItCannotUseAndLeavesTheFileByteForByte) {
  const StoreFailure decodeFailed = StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}};
  const std::string tooDeep = envelopeText(3, recordWith(R"("windowID":4201)", R"("windowID":4201,"x":[[[]]])"));
  const std::string duplicate = envelopeText(3, kFirstMessageRecord + "," + kFirstMessageRecord);
  struct Case {
    std::string name;
    std::string stored;
    StoreFailure expected;
  };
  const Case cases[] = {
      {"schema 1 holding a binding", R"({"schemaVersion":1,"bindings":[{"old":true}]})",
       StoreFailure::LegacyBindingDataUnsupported{1, 1}},
      {"schema 1 holding three", R"({"schemaVersion":1,"bindings":[1,2,3]})", StoreFailure::LegacyBindingDataUnsupported{1, 3}},
      {"schema 1 without bindings", R"({"schemaVersion":1})", decodeFailed},
      {"schema 1 whose bindings are no array", R"({"schemaVersion":1,"bindings":{}})", decodeFailed},
      {"schema 0", envelopeText(0, ""), StoreFailure::UnsupportedSchemaVersion{0, 3}},
      {"schema 4", envelopeText(4, kFirstMessageRecord), StoreFailure::UnsupportedSchemaVersion{4, 3}},
      {"no schema version", R"({"bindings":[]})", decodeFailed},
      {"a negative schema version", R"({"bindings":[],"schemaVersion":-3})", decodeFailed},
      {"a fractional schema version", R"({"bindings":[],"schemaVersion":2.5})", decodeFailed},
      {"an empty file", "", decodeFailed},
      {"no object", "[]", decodeFailed},
      {"no JSON", "{\"bindings\":[", decodeFailed},
      {"schema 3 without bindings", R"({"schemaVersion":3})", decodeFailed},
      {"an upper-case digest", envelopeText(3, recordWith("8a7525b1", "8A7525B1")), decodeFailed},
      {"a digest of 63 characters", envelopeText(3, recordWith("8a7525b1", "8a7525b")), decodeFailed},
      {"an empty thread", envelopeText(3, recordWith(R"("thr_first")", R"("")")), decodeFailed},
      {"a record without updatedAt", envelopeText(3, recordWith(R"(,"updatedAt":1798675200123.456)", "")), decodeFailed},
      {"nested deeper than a record", tooDeep, decodeFailed},
      {"two records of one identifier", duplicate, StoreFailure::Integrity{IntegrityFailure::DuplicateBindingID{kBindingA}}},
      {"schema 2 of one identifier twice", envelopeText(2, kFirstMessageRecord + "," + kFirstMessageRecord),
       StoreFailure::Integrity{IntegrityFailure::DuplicateBindingID{kBindingA}}},
  };
  for (const Case& c : cases) {
    placeBindingFile(c.stored);
    EXPECT_EQ(loadBindingEnvelope(bindingFile()), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(storedBytes(), c.stored) << c.name;
    EXPECT_EQ(entriesBeside(), 1u) << c.name << ": nothing is moved aside or added";
  }
}

TEST_F(ThreadWindowBindingEnvelopeTest, RefusesAFileAboveSixteenMebibytesAsUndecodable) {
  placeBindingFile(envelopeText(3, ""));
  std::filesystem::resize_file(fileURL(), kMaximumBindingFileBytes + 1);
  EXPECT_EQ(loadBindingEnvelope(bindingFile()),
            std::unexpected(StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}}));
  EXPECT_EQ(std::filesystem::file_size(fileURL()), kMaximumBindingFileBytes + 1);
}

TEST_F(ThreadWindowBindingEnvelopeTest, AFailedMigrationLeavesTheOldFile) {
  const std::string stored = envelopeText(2, kFirstMessageRecord);
  placeBindingFile(stored);
  using Stage = foundation::AtomicWriteFailure::Stage;
  for (const int code : {ENOSPC, EACCES}) {
    const ThreadWindowBindingFile full(fileURL(), foundation::testing::writeFailingWith(Stage::temporaryFileWriteFailed, code));
    EXPECT_EQ(loadBindingEnvelope(full), std::unexpected(StoreFailure::Persistence{PersistenceFailure::WriteFailed{code}}));
    EXPECT_EQ(storedBytes(), stored);
  }
  const ThreadWindowBindingFile unreadable(
      fileURL(), {}, foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::openFailed, EACCES));
  EXPECT_EQ(loadBindingEnvelope(unreadable),
            std::unexpected(StoreFailure::Persistence{PersistenceFailure::ReadFailed{EACCES}}));
  EXPECT_EQ(storedBytes(), stored);
}

}  // namespace
}  // namespace wayfern
