/*
 * Checks how a program finds its data folder and a neighbouring program, and how a build describes
 * itself. The first group works on real files: each test lays out a scratch tree, fills a
 * DataSearch through the fixture and compares the paths found with the ones it wrote. Files are
 * added step by step within a test, so later checks depend on what earlier ones left in place. An
 * environment variable is part of the search, and the fixture clears it around each test. The
 * build descriptions need no files, only given values.
 */
#include "engine/platform/BuildInfo.h"
#include "engine/platform/DataSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A scratch tree: an installed prefix, a checkout with a build folder inside, and a spare folder.
class DataSearchTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's trees.
    fs::path root = fs::temp_directory_path() / ("kestrune-datasearch-" + std::to_string(::getpid()));

    // Clears up beforehand as well, since a run that was cut short skips TearDown and may leave a
    // tree under the same process id. A variable inherited from the shell would also change which
    // folder wins.
    void SetUp() override {
        fs::remove_all(root);
        unsetenv(variable);
    }
    void TearDown() override {
        unsetenv(variable);
        fs::remove_all(root);
    }
    static constexpr const char* variable = "KESTRUNE_DATA_SEARCH_TEST";

    fs::path Write(const fs::path& relative, const std::string& text = "{}") {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is handed back.
        std::ofstream(path) << text;
        return path;
    }
    fs::path Program(const fs::path& relative) {
        const fs::path path = Write(relative, "#!/bin/sh\n");
        // A newly written file has no execute permission, and FindSiblingProgram passes over a
        // file without it.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // The installed path is taken from the folder of the executable: for prefix/games/kestrune it
    // leads to prefix/share/games/kestrune. The tests expect that tidy form, without the "..", in
    // the results.
    DataSearch Search(const fs::path& executable, const std::string& given = {}) {
        DataSearch s;
        s.given = given;
        s.variable = variable;
        s.installed = "../share/games/kestrune";
        s.inSource = "assets";
        s.marker = "marker.json";
        s.executable = executable.string();
        return s;
    }
    std::string At(const fs::path& relative) { return (root / relative).string(); }
};

TEST_F(DataSearchTest, FirstPlaceThatHoldsTheMarkerWinsInOrder) {
    Write("given/marker.json");
    Write("env/marker.json");
    Write("prefix/share/games/kestrune/marker.json");
    Write("given-empty/other.json");
    const fs::path installedExe = Program("prefix/games/kestrune");

    // All three places hold the marker at this point, so the result shows the order alone: the
    // given folder comes before the variable and the installed one.
    DataFound f = FindDataFolder(Search(installedExe, At("given")));
    EXPECT_EQ(f.folder, At("given"));
    EXPECT_TRUE(f.skipped.empty());

    // A named place without the marker is passed over, and said so.
    setenv(variable, At("env").c_str(), 1);
    f = FindDataFolder(Search(installedExe, At("given-empty")));
    EXPECT_EQ(f.folder, At("env"));
    ASSERT_EQ(f.skipped.size(), 1u);
    EXPECT_EQ(f.skipped[0], "--assets " + At("given-empty"));

    setenv(variable, At("nowhere").c_str(), 1);
    f = FindDataFolder(Search(installedExe));
    EXPECT_EQ(f.folder, At("prefix/share/games/kestrune"));
    // The list of tried places follows the search order and includes the one that succeeded.
    // Nothing was given here, so it starts with the variable's folder.
    EXPECT_EQ(f.tried, (std::vector<std::string>{At("nowhere"), At("prefix/share/games/kestrune")}));
}

TEST_F(DataSearchTest, BuildFolderFindsItsSourceTreeEvenAfterTheCheckoutMoved) {
    Write("checkout/CMakeLists.txt", "project(x)\n");
    Write("checkout/assets/marker.json");
    // The cache names the folder it was configured in, which no longer exists (the checkout moved).
    Write("checkout/build/default/CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=" + At("old-place") + "\n");
    // CMakeCache.txt marks checkout/build/default as the build folder, one level above the
    // program's own. With the cached source folder gone, the search has to climb from there to the
    // checkout that holds assets/.
    const fs::path exe = Program("checkout/build/default/src/kestrune");
    DataFound f = FindDataFolder(Search(exe));
    EXPECT_EQ(f.folder, At("checkout/assets"));

    // An out-of-tree build folder finds the sources its cache names.
    Write("sources/assets/marker.json");
    // The entry stands on the second line, so the cache must be read past settings that do not
    // matter here. No folder above this program holds the assets, which leaves the cache as the
    // only lead.
    Write("elsewhere/CMakeCache.txt", "X:STRING=1\nCMAKE_HOME_DIRECTORY:INTERNAL=" + At("sources") + "\n");
    f = FindDataFolder(Search(Program("elsewhere/tests/prog")));
    EXPECT_EQ(f.folder, At("sources/assets"));

    // Outside a build folder a stray assets/ above the program is not taken.
    Write("loose/assets/marker.json");
    Write("loose/CMakeLists.txt");
    // The tree has both CMakeLists.txt and assets/ but no CMakeCache.txt, and it is the missing
    // cache that rules it out.
    f = FindDataFolder(Search(Program("loose/bin/prog")));
    EXPECT_FALSE(f);
}

TEST_F(DataSearchTest, NothingFoundNamesEveryPlaceInOneLine) {
    setenv(variable, At("env").c_str(), 1);
    // Only the program itself is written, so the given, named and installed folders all fail and
    // each must turn up in the message.
    const DataSearch search = Search(Program("prefix/games/kestrune"), At("given"));
    const DataFound f = FindDataFolder(search);
    ASSERT_FALSE(f);
    const std::string line = f.Failure(search);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const std::string& place : {At("given"), At("env"), At("prefix/share/games/kestrune")})
        EXPECT_NE(line.find(place), std::string::npos) << line;
    EXPECT_NE(line.find("marker.json"), std::string::npos);
    EXPECT_NE(line.find("--assets DIR"), std::string::npos);
}

TEST_F(DataSearchTest, SiblingProgramInItsFolderTheInstalledOneOrTheBuildFolder) {
    const fs::path server = Program("prefix/bin/kestrune-server");
    // The second argument lists folders relative to the server's own folder, the third folders
    // inside a build folder. Not finding the program gives an empty string.
    EXPECT_EQ(FindSiblingProgram("kestrune", {"../games"}, {"src"}, server.string()), "");
    // A data file of that name is not a program.
    Write("prefix/games/kestrune");
    EXPECT_EQ(FindSiblingProgram("kestrune", {"../games"}, {"src"}, server.string()), "");
    Program("prefix/games/kestrune");
    EXPECT_EQ(FindSiblingProgram("kestrune", {"../games"}, {"src"}, server.string()), At("prefix/games/kestrune"));
    Program("prefix/bin/kestrune");
    // Both copies exist by now, and the one beside the server wins over the installed one in
    // ../games.
    EXPECT_EQ(FindSiblingProgram("kestrune", {"../games"}, {"src"}, server.string()), At("prefix/bin/kestrune"));

    Write("build/CMakeCache.txt");
    Program("build/src/kestrune");
    const fs::path built = Program("build/server/kestrune-server");
    // The server sits in build/server, so src is looked up from the folder with the cache, not
    // from the server's own.
    EXPECT_EQ(FindSiblingProgram("kestrune", {"../games"}, {"src"}, built.string()), At("build/src/kestrune"));
}

TEST(BuildInfo, IdentityNamesTheSourcesNotTheFolder) {
    // The identity cuts the commit to 12 characters while the version line keeps it whole; the
    // digest of the changes is cut to 12 in both. The build label is put in lower case with single
    // hyphens, so "Release, GNU 12.2.0" ends up as "release-gnu-12.2.0". With no commit the word
    // "unknown" takes its place, and an empty label adds nothing.
    struct Case {
        BuildInfo build;
        const char* identity;
        const char* version;
    } cases[] = {
        {{"0.1.0", "44cb38ae080b6eea474bb9fa130c8d5dc73cd3e5", "", "Release, GNU 12.2.0"},
         "prog-0.1.0-44cb38ae080b-release-gnu-12.2.0",
         "prog 0.1.0 (commit 44cb38ae080b6eea474bb9fa130c8d5dc73cd3e5; Release, GNU 12.2.0)"},
        // Uncommitted changes never pass for the clean commit.
        {{"0.1.0", "44cb38ae080b6eea474bb9fa130c8d5dc73cd3e5", "84d555c3355e3c0193d2", "Debug, Clang 14.0.6"},
         "prog-0.1.0-44cb38ae080b-changed-84d555c3355e-debug-clang-14.0.6",
         "prog 0.1.0 (commit 44cb38ae080b6eea474bb9fa130c8d5dc73cd3e5, with uncommitted changes 84d555c3355e; "
         "Debug, Clang 14.0.6)"},
        {{"0.2.0", "", "", ""}, "prog-0.2.0-unknown", "prog 0.2.0 (source commit unknown)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildIdentity("prog", c.build), c.identity);
        EXPECT_EQ(VersionLine("prog", c.build), c.version);
    }
    // This build was stamped with the project's version.
    EXPECT_FALSE(ThisBuild().version.empty());
    // The table covers made-up builds; this holds the real one to the same rule, that the identity
    // is a single word whatever its label contains.
    EXPECT_EQ(BuildIdentity("prog").find(' '), std::string::npos);
}

}  // namespace
