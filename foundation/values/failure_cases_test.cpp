#include "foundation/values/failure_cases.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

// Outside an anonymous namespace, as a failure of the application is: its copies and moves are defined
// whether or not this file uses them.
namespace foundation::failure_cases_test {

#define UPLOAD_FAILURE_CASES ((rejected, std::int64_t))((pathInvalid, std::string))((cancelled))

class UploadFailure {
 public:
  using Payload = std::variant<std::monostate, std::int64_t, std::string>;
  FOUNDATION_FAILURE_CASES(UploadFailure, UPLOAD_FAILURE_CASES);
};

FOUNDATION_DEFINE_FAILURE_CASES(UploadFailure, UPLOAD_FAILURE_CASES);

// Cases carrying records built from their fields, one whose factory is written by hand, and the case
// name as the code.
#define STORE_FAILURE_CASES                                                               \
  ((readFailed, FileOperation, ((std::string, path))((std::int32_t, code))))              \
  ((writeFailed, FileOperation, ((std::string, path))((std::int32_t, code))))             \
  ((tooLarge, Size, ((std::int64_t, byteCount))))                                         \
  ((versionUnsupported, Versions, ownFactory))                                            \
  ((conflict, std::string))                                                               \
  ((exhausted))

class StoreFailure {
 public:
  struct FileOperation {
    std::string path;
    std::int32_t code = 0;
    friend bool operator==(const FileOperation&, const FileOperation&) = default;
  };
  struct Size {
    std::int64_t byteCount = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };
  struct Versions {
    std::int64_t found = 0;
    std::int64_t supported = 0;
    friend bool operator==(const Versions&, const Versions&) = default;
  };
  using Payload = std::variant<std::monostate, FileOperation, Size, Versions, std::string>;
  FOUNDATION_FAILURE_CASES(StoreFailure, STORE_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  static constexpr std::int64_t kSupportedVersion = 3;
  // The supported version is always this build's.
  static StoreFailure versionUnsupported(std::int64_t found);
};

FOUNDATION_DEFINE_FAILURE_CASES(StoreFailure, STORE_FAILURE_CASES);

StoreFailure StoreFailure::versionUnsupported(std::int64_t found) {
  return {Case::versionUnsupported, Versions{found, kSupportedVersion}};
}

}  // namespace foundation::failure_cases_test

namespace foundation {
namespace {

using failure_cases_test::StoreFailure;
using failure_cases_test::UploadFailure;

TEST(FailureCasesTest, EachFactoryGivesItsCaseAndPayload) {
  const auto rejected = UploadFailure::rejected(413);
  EXPECT_EQ(rejected.kind(), UploadFailure::Case::rejected);
  EXPECT_EQ(std::get<std::int64_t>(rejected.payload()), 413);

  const auto pathInvalid = UploadFailure::pathInvalid("a/../b");
  EXPECT_EQ(pathInvalid.kind(), UploadFailure::Case::pathInvalid);
  EXPECT_EQ(std::get<std::string>(pathInvalid.payload()), "a/../b");

  const auto cancelled = UploadFailure::cancelled();
  EXPECT_EQ(cancelled.kind(), UploadFailure::Case::cancelled);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cancelled.payload()));
}

TEST(FailureCasesTest, CasesAreNamedInListOrder) {
  EXPECT_EQ(caseCount<UploadFailure::Case>, 3u);
  EXPECT_EQ(caseName(UploadFailure::Case::rejected), "rejected");
  EXPECT_EQ(caseName(UploadFailure::Case::cancelled), "cancelled");
  EXPECT_EQ(caseFromName<UploadFailure::Case>("pathInvalid"), UploadFailure::Case::pathInvalid);
}

TEST(FailureCasesTest, FailuresAreEqualByCaseAndPayload) {
  EXPECT_EQ(UploadFailure::rejected(1), UploadFailure::rejected(1));
  EXPECT_NE(UploadFailure::rejected(1), UploadFailure::rejected(2));
  EXPECT_NE(UploadFailure::pathInvalid(""), UploadFailure::cancelled());
  auto copy = UploadFailure::pathInvalid("x");
  copy = UploadFailure::cancelled();
  EXPECT_EQ(copy, UploadFailure::cancelled());
}

TEST(FailureCasesTest, FactoriesOfFieldsGiveBackTheirFieldsAndTheirCaseNameAsCode) {
  struct Row {
    StoreFailure failure;
    StoreFailure::Case kind;
    StoreFailure::Payload payload;
    std::string_view code;
  };
  const Row rows[] = {
      {StoreFailure::readFailed("/a", 13), StoreFailure::Case::readFailed, StoreFailure::FileOperation{"/a", 13},
       "readFailed"},
      {StoreFailure::writeFailed("/b", 28), StoreFailure::Case::writeFailed, StoreFailure::FileOperation{"/b", 28},
       "writeFailed"},
      {StoreFailure::tooLarge(1 << 20), StoreFailure::Case::tooLarge, StoreFailure::Size{1 << 20}, "tooLarge"},
      {StoreFailure::versionUnsupported(9), StoreFailure::Case::versionUnsupported, StoreFailure::Versions{9, 3},
       "versionUnsupported"},
      {StoreFailure::conflict("revision 4"), StoreFailure::Case::conflict, std::string("revision 4"), "conflict"},
      {StoreFailure::exhausted(), StoreFailure::Case::exhausted, std::monostate{}, "exhausted"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.failure.kind(), row.kind) << row.code;
    EXPECT_EQ(row.failure.payload(), row.payload) << row.code;
    EXPECT_EQ(row.failure.code(), row.code);
    EXPECT_EQ(caseFromName<StoreFailure::Case>(row.failure.code()), row.kind);
  }
  EXPECT_NE(StoreFailure::readFailed("/a", 13), StoreFailure::writeFailed("/a", 13));
}

}  // namespace
}  // namespace foundation
