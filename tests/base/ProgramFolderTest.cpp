/*
 * Checks that ExecutableFolder only reports the folder of /proc/self/exe, while ProgramFolder also
 * makes it the current directory. The three settings paths all lie in its Set subfolder.
 */
#include "base/files/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, IsTheExecutablesFolderAndBecomesTheCurrentDirectory)
{
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::current_path("/");
    EXPECT_EQ(ExecutableFolder(), exe.parent_path().string());
    EXPECT_EQ(std::filesystem::current_path(), "/") << "only ProgramFolder changes directory";
    const std::string folder = ProgramFolder();
    EXPECT_EQ(folder, exe.parent_path().string());
    EXPECT_EQ(std::filesystem::current_path(), exe.parent_path());
    EXPECT_EQ(SetIniPath(), folder + "/Set/Set.ini");
    EXPECT_EQ(WarnSetIniPath(), folder + "/Set/WarnSet.ini");
    EXPECT_EQ(SelfStockIniPath(), folder + "/Set/SelfStock.ini");
}
