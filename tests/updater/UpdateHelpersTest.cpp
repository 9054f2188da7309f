/*
 * Exercises the updater helpers against the real file system and real child processes: splitting
 * text, creating and deleting folder trees, finding processes by executable name, ending them, and
 * starting programs either detached or with a wait for their exit. The process tests build on
 * StartNamedChild, which copies /bin/sleep under a chosen name and returns only once the process
 * list reports the child under that name, so the lookups that follow see it at once. Each test
 * works in its own TempFolder, and each child the test forks itself is reaped with waitpid before
 * the test ends.
 */
#include "UpdateFixture.h"

#include "platform/process/ProcessList.h"
#include "platform/process/ProgramStarter.h"
#include "tests/support/UniqueName.h"
#include "updater/UpdateHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAreArray;

namespace {

// One row of the table: the input, the delimiter, and the exact pieces expected, in order.
struct SplitCase
{
    std::string text;
    std::string delimiter;
    std::vector<std::string> items;
};

TEST(SplitTextTest, SplitsAtEveryDelimiter)
{
    // A trailing delimiter yields a final empty piece ("a|b|" gives three), adjacent delimiters
    // leave an empty piece between them, an empty text gives no pieces at all rather than one
    // empty piece, a two-character delimiter is matched whole, non-ASCII text on both sides comes
    // back intact, and an empty delimiter leaves the text unsplit.
    const std::vector<SplitCase> cases = {
        {"a|b", "|", {"a", "b"}},
        {"a|b|", "|", {"a", "b", ""}},
        {"a||b", "|", {"a", "", "b"}},
        {"|a", "|", {"", "a"}},
        {"", "|", {}},
        {"abc", "|", {"abc"}},
        {"a<>b<>", "<>", {"a", "b", ""}},
        {"版本#号", "#", {"版本", "号"}},
        {"abc", "", {"abc"}},
    };
    // The streamed text names the failing row, which ElementsAreArray alone would not show.
    for (const auto& c : cases)
        EXPECT_THAT(SplitText(c.text, c.delimiter), ElementsAreArray(c.items))
            << "\"" << c.text << "\" at \"" << c.delimiter << "\"";
}

TEST(FolderTest, CreateFolderPathMakesMissingParentsAndTakesBackslashes)
{
    TempFolder folder;
    // Backslashes and slashes must both count as separators, and each missing parent is created on
    // the way down.
    EXPECT_TRUE(CreateFolderPath(folder.path() + "\\a\\b/c"));
    EXPECT_TRUE(Exists(folder.path() + "/a/b/c"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(CreateFolderPath(folder.path() + "/a/b/c"));
    WriteFile(folder.file("plain"), "x");
    // A regular file in the way fails the call, both at the path itself and as a parent of a
    // deeper path.
    EXPECT_FALSE(CreateFolderPath(folder.file("plain")));
    EXPECT_FALSE(CreateFolderPath(folder.file("plain") + "/below"));
}

TEST(FolderTest, DeleteFolderTreeRemovesEverythingButFollowsNoLinks)
{
    TempFolder folder;
    TempFolder outside;
    WriteFile(outside.file("keep.txt"), "keep");
    const std::string tree = folder.file("update");
    // Each name stays under the usual 255-byte limit, while the path through two of them grows
    // past 500 characters.
    const std::string longName(250, 'n');
    ASSERT_TRUE(CreateFolderPath(tree + "/deep/" + longName + "/deeper"));
    WriteFile(tree + "/deep/" + longName + "/deeper/" + longName, "x");
    WriteFile(tree + "/file.ini", "x");
    // The link points at another folder whose file must survive, so the deletion removes the link
    // itself and never descends into its target.
    ASSERT_EQ(::symlink(outside.path().c_str(), (tree + "/link").c_str()), 0);

    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(outside.file("keep.txt")));
    // Deleting a tree that is already gone reports false.
    EXPECT_FALSE(DeleteFolderTree(tree));
}

TEST(ProcessTest, FindProcessIdMatchesTheExecutableNameWithoutCase)
{
    TempFolder folder;
    // A unique name keeps the lookup from matching another process of the same user.
    const std::string name = UniqueProgramName("MeridexStandIn");
    pid_t child = StartNamedChild(folder.file(name));
    ASSERT_GT(child, 0);
    std::string otherCase = name;
    // Flipping the case of every letter shows that the name match ignores case.
    for (char& c : otherCase)
        c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                          : std::toupper(c));
    EXPECT_EQ(FindProcessId(otherCase), child);
    // A name one character short must not match, so a prefix is not enough.
    EXPECT_EQ(FindProcessId(name.substr(0, name.size() - 1)), -1);
    EXPECT_EQ(FindProcessId("no-such-program-here"), -1);
    ::kill(child, SIGKILL);
    // Ended but not yet collected: a client that has just closed is not asked about.
    siginfo_t info{};
    // WNOWAIT observes the exit but leaves the child as a zombie, so the lookup runs while the
    // ended process still has an entry.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(FindProcessId("MeridexStandIn"), -1);
    ::waitpid(child, nullptr, 0);
}

TEST(ProcessTest, EndProcessAsksFirstAndKillsWhatDoesNotListen)
{
    // With SIGTERM ignored, the child outlives the 300 ms grace period and must then be ended by
    // SIGKILL; otherwise SIGTERM alone ends it.
    for (bool ignoresTerm : {false, true}) {
        TempFolder folder;
        pid_t child = StartNamedChild(folder.file("StandIn"), ignoresTerm);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(EndProcess(child, std::chrono::milliseconds(300)));
        int status = 0;
        // The child belongs to the test, so its wait status shows which signal ended it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), ignoresTerm ? SIGKILL : SIGTERM);
    }
}

TEST(ProcessTest, StartDetachedTellsAStartedProgramFromOneThatCannotStart)
{
    TempFolder folder;
    const std::string script = folder.file("prog");
    // The whole record appears at once, so its first line means all of it is there.
    WriteFile(script, "#!/bin/sh\n{ pwd; echo \"$@\"; } > out.tmp && mv out.tmp out.txt\n");
    EXPECT_FALSE(StartDetached(script, {}, folder.path())); // not executable yet
    ASSERT_TRUE(MakeExecutable(script));
    // The script prints its working folder and then its arguments, so both must arrive as given.
    EXPECT_TRUE(StartDetached(script, {"RunAsAdmin", "/VERYSILENT"}, folder.path()));
    EXPECT_EQ(WaitForFile(folder.file("out.txt")), folder.path());
    EXPECT_THAT(ReadFile(folder.file("out.txt")), ::testing::HasSubstr("RunAsAdmin /VERYSILENT"));

    // An executable file that is no program, a missing path and a folder all fail at the start
    // itself rather than as a child that exits later.
    WriteFile(folder.file("junk"), "no program at all", true);
    EXPECT_FALSE(StartDetached(folder.file("junk"), {}, folder.path()));
    EXPECT_FALSE(StartDetached(folder.file("missing"), {}, folder.path()));
    EXPECT_FALSE(StartDetached(folder.path(), {}, folder.path()));
}

TEST(ProcessTest, RunAndWaitGivesTheExitStatusOrMinusOne)
{
    TempFolder folder;
    // Never set, so each of these runs waits until its program ends.
    const std::atomic<bool> go{false};
    struct Row
    {
        const char* script;
        int expected;
    };
    // The first row exits 0 only if the first argument and the working folder arrive as given; a
    // normal exit returns its own code, 7 here, while a program killed by a signal and one that
    // cannot start both give -1.
    for (const Row& row :
         {Row{"#!/bin/sh\n[ \"$1\" = RunAsAdmin ] && [ \"$(pwd)\" = \"$2\" ]\n", 0},
          Row{"#!/bin/sh\nexit 7\n", 7}, Row{"#!/bin/sh\nkill -9 $$\n", -1},
          Row{"no program at all", -1}}) {
        WriteFile(folder.file("prog"), row.script, true);
        EXPECT_EQ(RunAndWait(folder.file("prog"), {"RunAsAdmin", folder.path()}, folder.path(),
                             60000, go),
                  row.expected)
            << row.script;
    }
    EXPECT_EQ(RunAndWait(folder.file("missing"), {}, folder.path(), 60000, go), -1);
    // A stop ends the wait; the program is left to finish.
    const std::atomic<bool> stop{true};
    WriteFile(folder.file("prog"), "#!/bin/sh\nsleep 1\necho done > done\n", true);
    // With the stop already set the call returns -1 at once; the script keeps running and writes
    // its file a second later, which the wait below picks up.
    EXPECT_EQ(RunAndWait(folder.file("prog"), {}, folder.path(), 60000, stop), -1);
    EXPECT_EQ(WaitForFile(folder.file("done")), "done");
}

} // namespace
