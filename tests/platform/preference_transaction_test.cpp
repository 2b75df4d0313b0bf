/*
 * Checks that changes grouped in a Transaction reach the preferences file together or not at all.
 * One store writes while a second store on the same path reads, so the second shows what the file
 * holds and the first shows what the game would see. The cases are a commit that succeeds, a
 * transaction dropped without one, and a commit the file refuses, which must be kept whole for a
 * later retry.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/storage/preference_store.h"
#include "support/temp_folder.h"

namespace {
// A store on a file and a second copy of the game reading the same file.
struct TwoCopies {
    // The order of these members matters. The folder must exist before the path is built and the
    // stores are opened, and as members are destroyed in reverse, both stores close before the
    // folder goes.
    TempFolder dir;
    std::string path = dir.File("prefs.db");
    std::unique_ptr<PreferenceStore> store = PreferenceStore::OpenFile(path, 50);
    std::unique_ptr<PreferenceStore> other = PreferenceStore::OpenFile(path, 50);
};
}  // namespace

TEST(PreferenceTransaction, ItsWritesReachTheFileTogetherAtTheCommitAndAreReadBackBeforeIt) {
    TwoCopies c;
    c.store->SetInt("TotalMoney", 100);
    c.store->SetInt("TempReward", 15);
    {
        PreferenceStore::Transaction t(*c.store);
        // Reads through the transaction see the values it starts from, giving 100 + 15 = 115.
        // Clearing the reward in the same commit means it cannot be paid twice or lost if the run
        // stops in between.
        t.SetInt("TotalMoney", t.GetInt("TotalMoney") + t.GetInt("TempReward"));
        t.SetInt("TempReward", 0);
        c.store->SetString("PlayerOfficer", "white_male_uniform01");  // a plain write joins it
        EXPECT_TRUE(c.store->inTransaction());
        EXPECT_EQ(c.store->GetInt("TotalMoney"), 115);
        EXPECT_EQ(c.store->Keys(), (std::vector<std::string>{"PlayerOfficer", "TempReward", "TotalMoney"}));
        // Before the commit the second copy still reads the old state, including for the plain
        // write that joined the transaction.
        EXPECT_EQ(c.other->GetInt("TotalMoney"), 100);
        EXPECT_EQ(c.other->GetInt("TempReward"), 15);
        EXPECT_FALSE(c.other->HasKey("PlayerOfficer"));
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_FALSE(c.store->inTransaction());
    EXPECT_EQ(c.other->GetInt("TotalMoney"), 115);
    EXPECT_EQ(c.other->GetInt("TempReward"), 0);
    EXPECT_EQ(c.other->GetString("PlayerOfficer"), "white_male_uniform01");
    EXPECT_FALSE(c.store->writesFailing());
}

TEST(PreferenceTransaction, DroppedWithoutACommitItChangesNothing) {
    TwoCopies c;
    c.store->SetInt("TotalMoney", 100);
    {
        // Leaving the scope without Commit discards both writes: the changed key goes back to 100
        // and the new key does not exist.
        PreferenceStore::Transaction t(*c.store);
        t.SetInt("TotalMoney", 999);
        t.SetInt("TotalExperience", 5);
    }
    EXPECT_EQ(c.store->GetInt("TotalMoney"), 100);
    EXPECT_FALSE(c.store->HasKey("TotalExperience"));
    EXPECT_EQ(c.other->GetInt("TotalMoney"), 100);
    // The store writes at once again.
    c.store->SetInt("TotalMoney", 7);
    // Read while the first store is still open, so the abandoned transaction no longer holds back
    // later writes.
    EXPECT_EQ(c.other->GetInt("TotalMoney"), 7);
}

// However the file refuses the commit, the changes stay readable and arrive together once it takes them.
TEST(PreferenceTransaction, ARefusedCommitIsKeptInMemoryAndWrittenWholeByTheRetry) {
    enum class Refusal { FullDisk, AnotherCopyWriting, AlreadyFailing };
    for (Refusal refusal : {Refusal::FullDisk, Refusal::AnotherCopyWriting, Refusal::AlreadyFailing}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        TwoCopies c;
        c.store->SetInt("TotalMoney", 100);
        c.store->SetInt("TotalExperience", 40);
        std::vector<bool> changes;
        c.store->onWritesFailingChanged.Add([&](bool failing) { changes.push_back(failing); });
        LogCapture log;
        if (refusal == Refusal::AnotherCopyWriting) c.other->SetLockForTest(PreferenceStore::TestLock::Writes);
        else
            c.store->SetRefuseWritesForTest(true);
        // Here a plain write fails first, so the store is already failing when the transaction
        // begins. The commit must then add neither a second notification nor a second error.
        if (refusal == Refusal::AlreadyFailing) c.store->SetString("PlayerOfficer", "white_female_uniform01");

        // Lives to the end of the loop body and is destroyed before c, which owns the store it
        // works on. Its destruction must not undo the changes kept by the refused commit.
        PreferenceStore::Transaction t(*c.store);
        t.SetInt("TotalMoney", 130);
        t.SetInt("TotalExperience", 70);
        EXPECT_FALSE(t.Commit());

        EXPECT_TRUE(c.store->writesFailing());
        EXPECT_EQ(changes, std::vector<bool>{true});
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_EQ(c.store->GetInt("TotalMoney"), 130);
        EXPECT_EQ(c.store->GetInt("TotalExperience"), 70);
        if (refusal == Refusal::AnotherCopyWriting) c.other->SetLockForTest(PreferenceStore::TestLock::None);
        // The lock is gone, but the file still holds 100 and 40: kept changes wait for a retry and
        // do not slip in one by one.
        EXPECT_EQ(c.other->GetInt("TotalMoney"), 100);
        EXPECT_EQ(c.other->GetInt("TotalExperience"), 40);

        // Does nothing new in the case with the lock, where writes were never refused this way.
        c.store->SetRefuseWritesForTest(false);
        EXPECT_TRUE(c.store->RetryWrites());
        EXPECT_EQ(changes, (std::vector<bool>{true, false}));
        EXPECT_EQ(c.other->GetInt("TotalMoney"), 130);
        EXPECT_EQ(c.other->GetInt("TotalExperience"), 70);
    }
}
