#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using StoreFailure = ThreadWindowBindingStoreFailure;
using Integrity = ThreadWindowBindingStoreIntegrityFailure;
using Persistence = ThreadWindowBindingPersistenceFailure;
using Validation = ThreadWindowBindingValidationFailure;

constexpr std::string_view kA = "A0000000-0000-4000-8000-00000000000A";
constexpr std::string_view kB = "B0000000-0000-4000-8000-00000000000B";

TEST(ThreadWindowBindingStoreFailure, SaysWhichBindingsAndValuesAreConcerned) {
  const struct {
    StoreFailure failure;
    StoreFailure::Case kind;
    std::vector<std::string> mentions;
  } cases[] = {
      {StoreFailure::BindingAlreadyExists{kBindingA}, StoreFailure::Case::bindingAlreadyExists, {std::string(kA)}},
      {StoreFailure::BindingMissing{kBindingB}, StoreFailure::Case::bindingMissing, {std::string(kB)}},
      {StoreFailure::BindingRetired{kBindingA}, StoreFailure::Case::bindingRetired, {std::string(kA), "retired"}},
      {StoreFailure::RevisionMismatch{kBindingA, ThreadWindowBindingRevision{4}, ThreadWindowBindingRevision{5}},
       StoreFailure::Case::revisionMismatch,
       {std::string(kA), "at revision 5, not at the expected 4", "read it again"}},
      {StoreFailure::Validation{Validation::RevisionExhausted{ThreadWindowBindingRevision{ThreadWindowBindingRevision::kMaximum}}},
       StoreFailure::Case::validation, {"revisionExhausted"}},
      {StoreFailure::Integrity{Integrity::StoredBindingInvalid{kBindingB, Validation::EvidenceMissing{}}},
       StoreFailure::Case::integrity, {std::string(kB), "evidenceMissing", "nothing was written"}},
      {StoreFailure::Integrity{Integrity::RelatedBindingThreadMismatch{kBindingA, kBindingB, thread("thr_a"), thread("thr_b")}},
       StoreFailure::Case::integrity, {std::string(kA), std::string(kB), "thr_a", "thr_b"}},
      {StoreFailure::Integrity{Integrity::RelationshipCycle{{kBindingA, kBindingB, kBindingA}}},
       StoreFailure::Case::integrity, {std::string(kA) + " -> " + std::string(kB) + " -> " + std::string(kA)}},
      {StoreFailure::Integrity{Integrity::CurrentWindowInstanceOccupied{kScope, WindowIdentity{4201, 77}, kBindingA, kBindingB}},
       StoreFailure::Case::integrity, {"window 4201 of process 77", "held by thread-window binding " + std::string(kA)}},
      {StoreFailure::LegacyBindingDataUnsupported{1, 3}, StoreFailure::Case::legacyBindingDataUnsupported,
       {"schema version 1 with 3 bindings", "Move it aside"}},
      {StoreFailure::UnsupportedSchemaVersion{4, 3}, StoreFailure::Case::unsupportedSchemaVersion,
       {"schema version 4", "up to 3", "left unchanged"}},
      {StoreFailure::Persistence{Persistence::WriteFailed{ENOSPC}}, StoreFailure::Case::persistence,
       {"could not be written", "errno 28"}},
      {StoreFailure::Persistence{Persistence::DirectoryCreationFailed{EACCES}}, StoreFailure::Case::persistence,
       {"folder", "errno 13"}},
      {StoreFailure::Persistence{Persistence::DecodeFailed{}}, StoreFailure::Case::persistence, {"left unchanged"}},
  };
  for (const auto& [failure, kind, mentions] : cases) {
    const std::string text = failure.describe();
    SCOPED_TRACE(text);
    EXPECT_EQ(failure.kind(), kind);
    for (const auto& mention : mentions) EXPECT_NE(text.find(mention), std::string::npos) << mention;
  }
}

TEST(ThreadWindowBindingStoreFailure, KeepsTheWrappedFailureWhole) {
  const Validation rule = Validation::CommittedBeforeCreation{kCapturedAt, microsecondsSince1970(1)};
  const StoreFailure failure = StoreFailure::Integrity{Integrity::StoredBindingInvalid{kBindingA, rule}};
  const auto& integrity = std::get<StoreFailure::Integrity>(failure.value()).failure;
  ASSERT_EQ(integrity.kind(), Integrity::Case::storedBindingInvalid);
  EXPECT_EQ(std::get<Integrity::StoredBindingInvalid>(integrity.value()).failure, rule);

  EXPECT_EQ(failure, (StoreFailure::Integrity{Integrity::StoredBindingInvalid{kBindingA, rule}}));
  EXPECT_NE(failure, (StoreFailure::Integrity{Integrity::StoredBindingInvalid{kBindingB, rule}}));
  EXPECT_NE(failure, (StoreFailure::Validation{rule}));
  EXPECT_NE(StoreFailure(StoreFailure::Persistence{Persistence::ReadFailed{EACCES}}),
            StoreFailure(StoreFailure::Persistence{Persistence::WriteFailed{EACCES}}));
}

}  // namespace
}  // namespace wayfern
