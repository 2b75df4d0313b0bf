#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "content/content.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/preference_store.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "tools/state_report.h"
#include "tools/tools.h"
#include "ui/storage_notice.h"

namespace {
bool NoticeShown(World& w) { return StateReport::Build(w)["storage"]["noticeShown"].AsBool(); }
}  // namespace

// The menu and the play screen tell the player, once, while progress does not reach the disk.
TEST(StorageNotice, TheMenuAndThePlayScreenShowItWhileWritesFailAndLogItOnce) {
    for (const char* scene : {"Menu", "GameScene"}) {
        SCOPED_TRACE(scene);
        TestWorld w;
        RegisterContent(w);
        RegisterTools();
        ASSERT_TRUE(w.LoadScene(scene));
        w.Frame();
        EXPECT_FALSE(NoticeShown(w));
        EXPECT_TRUE(StateReport::Build(w)["storage"]["notice"].isNull());

        w.prefs().SetRefuseWritesForTest(true);
        PlayerPrefs::SetInt("TotalMoney", 10);
        PlayerPrefs::SetInt("TotalMoney", 20);
        w.Frame();
        const Value report = StateReport::Build(w)["storage"];
        EXPECT_TRUE(report["writesFailing"].AsBool());
        EXPECT_TRUE(report["noticeShown"].AsBool());
        EXPECT_EQ(report["notice"].AsString(), StorageNotice::kMessage);
        w.RunFrames(180);  // the retries a second apart fail too
        int told = 0;
        for (const LogLine& line : w.log.lines())
            if (line.text.find(StorageNotice::kMessage) != std::string::npos) ++told;
        EXPECT_EQ(told, 1);

        w.prefs().SetRefuseWritesForTest(false);
        w.RunFrames(90);
        EXPECT_FALSE(w.prefs().writesFailing());
        EXPECT_FALSE(NoticeShown(w));
    }
}

// A store that could not open its file fails from the start without raising anything.
TEST(StorageNotice, AStoreThatStartsInMemoryShowsItFromTheStart) {
    TempFolder dir;
    WorldOptions options;
    options.dataFolder = dir.File("not-a-folder");
    {
        std::ofstream blocker(options.dataFolder);  // a file where the folder should be
    }
    LogCapture log;
    World w(options);
    RegisterContent(w);
    RegisterTools();
    ASSERT_TRUE(w.prefs().writesFailing());
    ASSERT_TRUE(w.LoadScene("Menu"));
    EXPECT_TRUE(NoticeShown(w));
}
