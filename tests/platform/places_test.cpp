// The system's places on the real disk, in what every system shares: a folder is named one way
// whichever letter case and form it was asked for by, and a file or nothing is no folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/places.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;

TEST(places, AFolderHasOneNameHoweverItIsAskedFor) {
    scratch dir;
    dir.put("Steam/steamapps/common/Tarvessa/Data/sharedassets0.assets", "asset");
    places& p = places::system();
    const std::string root = dir.root().string();
    const auto name = p.locate(root + "/Steam/steamapps/common/Tarvessa");
    ASSERT_TRUE(name);
    for (const std::string& other :
         {root + "/Steam/steamapps/common/Tarvessa/", root + "/steam/STEAMAPPS/Common/tarvessa",
          root + "/Steam/steamapps/./common/Tarvessa", p.join(root, "Steam\\steamapps\\common\\Tarvessa"),
          p.join(root + "/", "steam\\STEAMAPPS\\common\\TARVESSA")})
        EXPECT_EQ(p.locate(other), name) << other;
    // The name is one the file system takes for a root.
    EXPECT_EQ(filesystem::make(*name)->kind("Data\\sharedassets0.assets"), entrykind::file);
}

TEST(places, OnlyAnExistingFolderIsLocated) {
    scratch dir;
    dir.put("file", "x");
    places& p = places::system();
    for (const std::string& path : {dir.path("file"), dir.path("missing"), dir.path("missing/deeper"), std::string()})
        EXPECT_FALSE(p.locate(path)) << path;
}

TEST(places, WorkingAndProgramFoldersAreFolders) {
    places& p = places::system();
    for (const std::string& folder : {p.workingfolder(), p.programfolder()}) {
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(p.locate(folder)) << folder;
    }
    EXPECT_EQ(p.locate(p.workingfolder()), p.locate(std::filesystem::current_path().string()));
}

TEST(places, AnAsciiPathOfTheSystemIsShownAsItIs) {
    places& p = places::system();
    const std::string path = p.join(p.workingfolder(), "steamapps\\common\\Tarvessa");
    EXPECT_EQ(p.shown(path), path);
}

}  // namespace
}  // namespace rvk
