// Keeps the layers honest: game logic and platform headers never include a third-party header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {
// Gives an empty path when the variable is unset, which the test takes as the sign to skip.
fs::path SourceRoot() {
    const char* dir = std::getenv("PP_TEST_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// Checks the text line by line without following includes. A line such as #include <sqlite3.h> is
// a hit, while one starting with "platform/ is not. A file that cannot be opened yields no hits.
std::vector<std::string> ForbiddenIncludes(const fs::path& file) {
    // Static, so the pattern is compiled once and not again for every file scanned.
    static const std::regex thirdParty(
        R"(^\s*#\s*include\s*[<"](bullet/|Bullet|bt[A-Z]|LinearMath|BulletDynamics|BulletCollision|Recast|Detour|DetourCrowd|recastnavigation|sqlite3|nlohmann/|SDL|CLI/|imgui|epoxy|GL/))");
    std::vector<std::string> hits;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (std::regex_search(line, thirdParty)) hits.push_back(file.string() + ": " + line);
    return hits;
}
}  // namespace

TEST(Layering, GameLogicAndPlatformHeadersIncludeNoThirdPartyHeader) {
    const fs::path root = SourceRoot();
    if (root.empty()) GTEST_SKIP() << "PP_TEST_SOURCE_DIR is not set";
    std::vector<std::string> hits;
    for (const char* folder :
         {"core", "traffic", "missions", "city", "progression", "ui", "services", "props", "content"}) {
        // A folder that does not exist is passed over, because the directory iterator throws on
        // one.
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file())
                for (auto& h : ForbiddenIncludes(entry.path())) hits.push_back(h);
    }
    // Private headers under a detail/ folder may name the libraries; the interfaces may not.
    for (const auto& entry : fs::recursive_directory_iterator(root / "platform"))
        if (entry.path().extension() == ".h" && entry.path().parent_path().filename() != "detail")
            for (auto& h : ForbiddenIncludes(entry.path())) hits.push_back(h);
    // Each offending line becomes its own failure, so one run lists them all instead of stopping
    // at the first.
    for (const auto& h : hits) ADD_FAILURE() << h;
    EXPECT_TRUE(fs::exists(root / "platform" / "scene" / "world.h"));  // the scan looked at the real tree
}
