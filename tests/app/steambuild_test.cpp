// The installed game's Steam build, from its library's manifest.
#include "app/steambuild.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakeplaces.h"
#include "support/memoryfs.h"

namespace rvk {
namespace {

// A manifest as Steam writes it, with a block below the game's own keys.
std::string manifest(const std::string& installdir, const std::string& buildid = "16823317",
                     const std::string& updated = "1767225600") {
    // The nested depot block carries a buildid of its own, "1", so a reader that takes the key at
    // any depth would answer 1 instead of 16823317. LastUpdated has to stay ahead of buildid: the
    // row that cuts the text after the build still expects the time.
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"2415010\"\n\t\"name\"\t\t\"Tarvessa\"\n\t\"installdir\"\t\t\"" +
           installdir + "\"\n\t\"LastUpdated\"\t\t\"" + updated + "\"\n\t\"buildid\"\t\t\"" + buildid +
           "\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"2415011\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"99\"\n\t\t\t\"buildid\"\t\t\"1\"\n\t\t}\n\t}\n}\n";
}

TEST(manifestbuild, TakesTheGamesBuildAndItsUpdate) {
    const struct {
        const char* name;
        std::string text;
        // Empty where the text must yield no build. A missing time is no such case: it gives 0
        // beside the build. The cut row keeps find's position plus 9, the eight digits and their
        // closing quote, so the block's brace is never closed.
        std::optional<gamebuild> build;
    } cases[] = {
        {"as Steam writes it", manifest("Tarvessa"), gamebuild{"16823317", 1767225600}},
        {"its folder in another letter case", manifest("tarvessa"), gamebuild{"16823317", 1767225600}},
        {"keys in another letter case, unquoted, a comment",
         "AppState { // the game\n INSTALLDIR Tarvessa BuildID 42 lastupdated 7 }", gamebuild{"42", 7}},
        {"no time of the update", "\"AppState\" { \"installdir\" \"Tarvessa\" \"buildid\" \"42\" }",
         gamebuild{"42", 0}},
        {"another game's", manifest("Other Game"), std::nullopt},
        {"no build", "\"AppState\" { \"installdir\" \"Tarvessa\" }", std::nullopt},
        {"a build that is no number", manifest("Tarvessa", "public"), std::nullopt},
        {"the depot's build only", "\"AppState\" { \"installdir\" \"Tarvessa\" \"d\" { \"buildid\" \"1\" } }",
         std::nullopt},
        {"cut short after the build", manifest("Tarvessa").substr(0, manifest("Tarvessa").find("16823317") + 9),
         gamebuild{"16823317", 1767225600}},
        {"not key-value text", "{{{", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<gamebuild> b = manifestbuild(c.text, "Tarvessa");
        // Both sides agree from here on, so a filled b means c.build can be dereferenced too. A
        // mismatch ends the whole test, and later rows do not run.
        ASSERT_EQ(b.has_value(), c.build.has_value()) << c.name;
        if (!b) continue;
        EXPECT_EQ(b->buildid, c.build->buildid) << c.name;
        EXPECT_EQ(b->lastupdated, c.build->lastupdated) << c.name;
    }
}

// The game's folder in a Steam library: that library's manifests are read, the one that names
// the folder counts. A folder that is not where Steam puts games has none.
TEST(steambuild, ReadsTheManifestOfTheLibraryTheGameLiesIn) {
    const std::string library = "/mnt/sd/SteamLibrary/steamapps";
    // The manifests are put in steamapps itself, two levels above the game's folder.
    const std::string game = library + "/common/Tarvessa";
    const struct {
        const char* name;
        std::string folder;
        // File name and text, each put straight into the library. The name matters as well as the
        // text: Tarvessa.acf holds the right manifest and still gives no build.
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> build;
    } cases[] = {
        {"the game's manifest beside another game's",
         game,
         {{"appmanifest_228980.acf", manifest("Steamworks Shared", "5")},
          {"appmanifest_2415010.acf", manifest("Tarvessa")}},
         "16823317"},
        {"no manifest names it", game, {{"appmanifest_228980.acf", manifest("Steamworks Shared", "5")}}, std::nullopt},
        {"a manifest by another name", game, {{"Tarvessa.acf", manifest("Tarvessa")}}, std::nullopt},
        {"a folder outside any library", "/home/p/Games/Tarvessa", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that no manifest of an earlier row can answer for a later
        // one.
        memoryfs fs;
        test::fakeplaces where{fs};
        // Both game folders are set up in every row, so the one outside any library gives no build
        // because of where it lies, not because it is absent.
        fs.folder(game + "/Data");
        fs.folder("/home/p/Games/Tarvessa/Data");
        for (const auto& [name, text] : c.files) fs.put(library + "/" + name, text);
        const openfolder open = [&where](const std::string& root) { return where.open(root); };
        const std::optional<gamebuild> b = steambuild(where, open, c.folder);
        ASSERT_EQ(b.has_value(), c.build.has_value()) << c.name;
        if (b) {
            EXPECT_EQ(b->buildid, *c.build) << c.name;
        }
    }
}

}  // namespace
}  // namespace rvk
