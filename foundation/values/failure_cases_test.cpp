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

}  // namespace foundation::failure_cases_test

namespace foundation {
namespace {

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

}  // namespace
}  // namespace foundation
