#include "app/agent_runtime/infrastructure/model_services/conversation_model_service_store.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using ModelServiceFailure = ConversationModelServiceFailure;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

ConversationModelServiceStore::LoadResult recorded(std::optional<std::string> name) { return name; }
ConversationModelServiceStore::LoadResult loadFailure(ModelServiceFailure failure) { return std::unexpected(failure); }

ThreadID modelServiceStoreThread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }

class ConversationModelServiceStoreTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto pending = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    io_.restart();
    io_.run();
    return pending.get();
  }
  std::shared_ptr<ConversationModelServiceStore> storeAt(const std::filesystem::path& directory) {
    return ConversationModelServiceStore::create(io_.get_executor(), directory, blocking_);
  }

  TemporaryDirectory temporary_;
  foundation::BlockingExecutor blocking_;
  boost::asio::io_context io_;
};

TEST_F(ConversationModelServiceStoreTest, SavesOnceAndRefusesAnotherServiceUnlessItReplacesUnresolved) {
  const auto directory = temporary_.path() / "conversation-model-services";
  const auto store = storeAt(directory);
  const auto thread = modelServiceStoreThread("thread-1");
  EXPECT_EQ(run(store->load(thread)), recorded(std::nullopt)) << "no file, no record";

  struct Step {
    std::string service;
    bool replacingUnresolved;
    ConversationModelServiceStore::SaveResult expected;
    std::string onFile;
  };
  const std::vector<Step> steps = {
      {"unresolved", false, {}, "\"unresolved\""},
      {"vodidud", false, std::unexpected(ModelServiceFailure::serviceConflict), "\"unresolved\""},
      {"vodidud", true, {}, "\"vodidud\""},
      {"vodidud", false, {}, "\"vodidud\""},
      {"corvane", true, std::unexpected(ModelServiceFailure::serviceConflict), "\"vodidud\""},
      {"other", false, std::unexpected(ModelServiceFailure::invalidRecord), "\"vodidud\""},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(run(store->save(step.service, thread, step.replacingUnresolved)), step.expected) << step.service;
    EXPECT_EQ(readTestFile(directory / "thread-1.json"), step.onFile) << step.service;
  }
  // A fresh store reads what the first one wrote.
  EXPECT_EQ(run(storeAt(directory)->load(thread)), recorded("vodidud"));
  ASSERT_TRUE(run(store->removeRecord(thread)));
  EXPECT_FALSE(std::filesystem::exists(directory / "thread-1.json"));
  EXPECT_EQ(run(store->load(thread)), recorded(std::nullopt));
}

TEST_F(ConversationModelServiceStoreTest, RecordFilesThatAreNoRecordAndThreadsThatAreNoFileName) {
  const auto directory = temporary_.path() / "conversation-model-services";
  writeTestFile(directory / "unknown.json", "\"gpt\"");
  writeTestFile(directory / "garbled.json", "{\"service\":");
  std::filesystem::create_symlink(directory / "unknown.json", directory / "linked.json");
  const auto store = storeAt(directory);
  const std::string tooLong(251, 't');  // with ".json", one byte over the longest file name
  for (const std::string& name : {std::string("unknown"), std::string("garbled"), std::string("linked"), std::string(".."),
                                 std::string("a/b"), tooLong}) {
    EXPECT_EQ(run(store->load(modelServiceStoreThread(name))), loadFailure(ModelServiceFailure::invalidRecord)) << name;
  }
  EXPECT_EQ(run(store->save("corvane", modelServiceStoreThread(tooLong), false)),
            std::unexpected(ModelServiceFailure::invalidRecord));
  EXPECT_TRUE(run(store->save("corvane", modelServiceStoreThread(std::string(250, 't')), false)))
      << "the longest identifier that makes one file name";
  EXPECT_EQ(run(store->save("corvane", modelServiceStoreThread("../escape"), false)),
            std::unexpected(ModelServiceFailure::invalidRecord));
  EXPECT_FALSE(std::filesystem::exists(temporary_.path() / "escape.json"));
}

TEST_F(ConversationModelServiceStoreTest, AFailedWriteStaysPendingAndIsWrittenByTheNextSave) {
  // A file where the directory should be: creating the directory fails, whoever runs the test.
  const auto blocked = temporary_.path() / "blocked";
  writeTestFile(blocked, "");
  const auto store = storeAt(blocked / "conversation-model-services");
  const auto thread = modelServiceStoreThread("thread-1");
  EXPECT_EQ(run(store->save("corvane", thread, false)), std::unexpected(ModelServiceFailure::persistenceUnavailable));
  EXPECT_EQ(run(store->load(thread)), recorded("corvane")) << "the pending record answers loads";
  EXPECT_EQ(run(store->save("vodidud", thread, false)), std::unexpected(ModelServiceFailure::serviceConflict));

  std::filesystem::remove(blocked);
  EXPECT_TRUE(run(store->save("corvane", thread, false)));
  EXPECT_EQ(readTestFile(blocked / "conversation-model-services" / "thread-1.json"), "\"corvane\"");
}

TEST_F(ConversationModelServiceStoreTest, RecordsStayAnsweredUntilTheirFileIsRemoved) {
  const auto directory = temporary_.path() / "conversation-model-services";
  const auto store = storeAt(directory);
  const auto thread = modelServiceStoreThread("thread-1");
  ASSERT_TRUE(run(store->save("vodidud", thread, false)));
  EXPECT_EQ(readTestFile(directory / "thread-1.json"), "\"vodidud\"") << "nine bytes, no newline";

  // Deleted behind the store's back: still answered from what it wrote.
  std::filesystem::remove(directory / "thread-1.json");
  EXPECT_EQ(run(store->load(thread)), recorded("vodidud"));

  // A record file that cannot be deleted (a folder with something in it) keeps the record.
  writeTestFile(directory / "thread-1.json" / "inside", "");
  EXPECT_EQ(run(store->removeRecord(thread)), std::unexpected(ModelServiceFailure::persistenceUnavailable));
  EXPECT_EQ(run(store->load(thread)), recorded("vodidud"));
  std::filesystem::remove_all(directory / "thread-1.json");
  EXPECT_TRUE(run(store->removeRecord(thread)));
  EXPECT_EQ(run(store->load(thread)), recorded(std::nullopt));

  // Without a file, a removal only forgets: a pending record whose write failed goes too.
  const auto blocked = temporary_.path() / "blocked";
  writeTestFile(blocked, "");
  const auto unwritable = storeAt(blocked / "conversation-model-services");
  EXPECT_EQ(run(unwritable->save("corvane", thread, false)), std::unexpected(ModelServiceFailure::persistenceUnavailable));
  EXPECT_TRUE(run(unwritable->removeRecord(thread)));
  EXPECT_EQ(run(unwritable->load(thread)), recorded(std::nullopt));
}

}  // namespace
}  // namespace wayfern
