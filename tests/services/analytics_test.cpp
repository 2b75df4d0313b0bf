/*
 * Checks the path of a progression event from its fields to a JSON line on disk, and the
 * components that start the reporting services. The formatting tests need no client; the file
 * tests send through an AnalyticsClient and read its output back while the client is still alive.
 * The last two tests spawn start-up components in a world and watch the services that the world
 * owns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/analytics_client.h"
#include "services/analytics_init.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {
// Opens the file anew on each call, so it sees only what has already reached the disk. A file that
// does not exist gives an empty list instead of an error.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(Analytics, AnEventIsOneJsonLineWithTheMissionNumberAsText) {
    const ProgressionEvent mission{ProgressionStatus::Start, "GAME_FLOW", "START_MISSION", "4", 1.5};
    EXPECT_EQ(ProgressionEventJson(mission),
              R"({"type":"progression","status":"Start","level1":"GAME_FLOW","level2":"START_MISSION",)"
              R"("level3":"4","time":1.500})");
    // Two levels: no third one at all; "MISSION DONE" keeps its space; odd characters stay on one line.
    const ProgressionEvent two{ProgressionStatus::Start, "USER_FLOW", "ENTER_MAP", "", 0.0};
    // An empty third level drops the key altogether instead of writing an empty text.
    EXPECT_EQ(ProgressionEventJson(two).find("level3"), std::string::npos);
    const ProgressionEvent odd{ProgressionStatus::Fail, "a\"b\\c", "line\nbreak", "", 0.0};
    const std::string json = ProgressionEventJson(odd);
    EXPECT_NE(json.find(R"("level1":"a\"b\\c")"), std::string::npos);
    EXPECT_NE(json.find(R"("level2":"line\u000abreak")"), std::string::npos);
    // A raw newline would split the event over two lines and break the rule of one event per line,
    // hence the escaped form above.
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(Analytics, EveryEventIsOnDiskAsSoonAsItIsSent) {
    TempFolder folder;
    const std::string path = folder.File("analytics.jsonl");
    AnalyticsClient client(path);
    client.Initialize();
    client.SendProgressionEvent(ProgressionStatus::Start, "USER_FLOW", "ENTER_MAP", "", 1.0);
    ASSERT_EQ(Lines(path).size(), 1u) << "flushed before the next event";
    client.SendProgressionEvent(ProgressionStatus::Start, "GAME_FLOW", "MISSION DONE", "3", 2.0);
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(R"("level2":"MISSION DONE","level3":"3")"), std::string::npos);
    EXPECT_EQ(client.sent(), 2u);
    ASSERT_EQ(client.recent().size(), 2u);
    EXPECT_EQ(client.recent().back().level3, "3");
}

TEST(Analytics, TheFileIsRotatedAtItsSizeWithoutLosingALine) {
    TempFolder folder;
    const std::string path = folder.File("analytics.jsonl");
    // Each event here takes 111 characters and a newline, 112 bytes. The third brings the file to
    // 336, past the limit of 300, and the remaining two take only 224, so one rotation is enough
    // for all five. Initialize is not called: sending works without it.
    AnalyticsClient client(path, 300);
    for (int i = 0; i < 5; ++i)
        client.SendProgressionEvent(ProgressionStatus::Start, "GAME_FLOW", "START_MISSION", std::to_string(i), i);
    const auto older = Lines(path + ".1");
    const auto newer = Lines(path);
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(older.size() + newer.size(), 5u);
    // The file may overshoot its limit by at most one line, here 300 + 111 + 1 = 412 bytes.
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 300u + older.back().size() + 1);
    // If rotation came right after the last event, the new file would be empty or absent, so the
    // last event is then looked for in the older one.
    EXPECT_NE(newer.empty() ? older.back().find(R"("level3":"4")") : newer.back().find(R"("level3":"4")"),
              std::string::npos);
}

TEST(Analytics, AFileThatCannotBeWrittenCostsOneWarningNotTheEvents) {
    TestWorld world;  // captures the log
    TempFolder folder;
    // The folder "missing" is never created, so the file cannot be opened. The events still count
    // as sent and stay in the recent list, and the warning is not repeated for each of them.
    AnalyticsClient client(folder.File("missing/analytics.jsonl"));
    for (int i = 0; i < 3; ++i) client.SendProgressionEvent(ProgressionStatus::Start, "GAME_FLOW", "X", "", 0);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(client.sent(), 3u);
    EXPECT_EQ(client.recent().size(), 3u);
}

TEST(Attribution, ConnectsAtStartAndOnEveryReturnToTheForeground) {
    TestWorld world;
    world.Spawn<AttributionInit>();
    world.RunFrames(1);
    EXPECT_EQ(world.attribution().connects(), 1);
    world.SetApplicationPaused(true);
    EXPECT_EQ(world.attribution().connects(), 1) << "the pause itself does nothing";
    world.SetApplicationPaused(false);
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    // One connection at the start plus one for each of the two resumes; the pauses add none.
    EXPECT_EQ(world.attribution().connects(), 3);
}

TEST(Analytics, TheStartUpComponentInitialisesTheWorldsClientOnce) {
    TestWorld world;
    EXPECT_FALSE(world.analytics().initialized());
    world.Spawn<AnalyticsInit>();
    // One frame lets the component start; until then the client stays uninitialised.
    world.RunFrames(1);
    EXPECT_TRUE(world.analytics().initialized());
    SendProgressionStart(world, "GAME_FLOW", "START_MISSION", "4");
    ASSERT_EQ(world.analytics().recent().size(), 1u);
    EXPECT_EQ(world.analytics().recent()[0].status, ProgressionStatus::Start);
    EXPECT_EQ(world.analytics().recent()[0].level3, "4");
}
