// Where a program runs, against the game's folder: its own files and folders below it count, a
// neighbour whose name only begins the same does not, and letter case never matters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/holders-win32.h"

namespace rvk {
namespace {

struct placecase {
    const wchar_t* folder;
    const wchar_t* path;
    bool inside;
};

TEST(holders, AProgramRunsInTheGamesFolderOnlyBelowIt) {
    const std::vector<placecase> cases = {
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\MonoBleedingEdge\\EmbedRuntime\\crash.exe", true},
        {L"C:\\Games\\Tarvessa\\", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        // A neighbour that only begins with the folder's name, and the folder above.
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa2\\Tarvessa.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\steam.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\", false},
        {L"C:\\Games\\Tarvessa", L"D:\\Games\\Tarvessa\\Tarvessa.exe", false},
        // Letter case, as Windows compares names, beyond ASCII too.
        {L"c:\\games\\tarvessa", L"C:\\GAMES\\TARVESSA\\Tarvessa.exe", true},
        {L"C:\\Spiele\\\u00c9t\u00e9\\Tarvessa", L"C:\\spiele\\\u00e9T\u00c9\\TARVESSA\\t.exe", true},
        {L"C:\\\u0418\u0433\u0440\u044b\\Tarvessa", L"C:\\\u0438\u0413\u0420\u042b\\tarvessa\\t.exe", true},
        {L"C:\\\u6e38\u620f\\Tarvessa", L"C:\\\u6e38\u620f\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\\u6e38\u620f\\Tarvessa", L"C:\\\u6e38\u4e50\\Tarvessa\\Tarvessa.exe", false},
        // The long-path form is the same place; on a share the host and share count as well.
        {L"\\\\?\\C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\Games\\Tarvessa", L"\\\\?\\c:\\games\\tarvessa\\Tarvessa.exe", true},
        {L"\\\\?\\UNC\\nas\\games\\Tarvessa", L"\\\\NAS\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"\\\\nas\\games\\Tarvessa", L"\\\\nas2\\games\\Tarvessa\\Tarvessa.exe", false},
        // A game at a drive's root has every program of that drive below it.
        {L"D:\\", L"D:\\Tarvessa.exe", true},
        {L"", L"C:\\Games\\Tarvessa\\Tarvessa.exe", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(liesin(cases[i].folder, cases[i].path), cases[i].inside) << "case " << i;
}

}  // namespace
}  // namespace rvk
