/*
 * Exercises the Ini reader and writer on real files in a temporary folder. Lookups ignore case and
 * take the first match, values come back trimmed and cut to a byte capacity, and writes keep
 * unrelated lines and refuse text that would change the file's structure. Further tests write from
 * threads and forked processes, kill writers mid-write, and swap the system file calls through
 * SetFileCalls to record the write, fsync and rename order. The rest check permissions, read-only
 * files and symlinks.
 */
#include "base/ini/IniFile.h"
#include "base/files/AtomicFile.h"
#include "base/text/LocalText.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returns the raw bytes so checks can compare exact content, including CRLF line endings.
std::string slurp(const std::string& path)
{
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

// Lays out fixture bytes without going through Ini, so the test controls every byte. A failing
// ASSERT_TRUE in this void helper ends only the helper, not the calling test.
void put(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(AtomicWriteFile(path, bytes));
}

} // namespace

// The default comes back unchanged in all three misses: no file, no such section, and a key absent
// from an existing section.
TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    EXPECT_EQ(Ini::ReadString(path, "Set", "bBriefShow", "1"), "1");
    EXPECT_EQ(Ini::ReadInt(path, "WarnSet", "VolumeRatio", -1), -1);
    put(path, "[Set]\nBossKey=Alt+F10\n");
    EXPECT_EQ(Ini::ReadString(path, "Other", "BossKey", "d"), "d");
    EXPECT_EQ(Ini::ReadString(path, "Set", "Missing", "d"), "d");
    EXPECT_EQ(Ini::ReadString(path, "Set", "BossKey", "d"), "Alt+F10");
}

// The file holds local code-page bytes with CRLF endings while names are passed in UTF-8. Both key
// and value are trimmed, so "Percent = 3.5 " reads as "3.5".
TEST(IniFile, ReadsWindowsFilesInTheLocalCodePage)
{
    TempFolder dir;
    const auto path = dir.file("WarnSet.ini");
    put(path, Utf8ToLocal("; comment\r\n[平安银行]\r\nPercent = 3.5 \r\nHigh=\r\n"
                          "VolumeRatio=2\r\n\r\n[浦发银行]\r\nLow=8\r\n"));
    EXPECT_EQ(Ini::ReadString(path, "平安银行", "Percent", ""), "3.5");
    EXPECT_EQ(Ini::ReadString(path, "平安银行", "High", "x"), ""); // present but empty
    EXPECT_EQ(Ini::ReadInt(path, "平安银行", "High", -1), -1);     // empty reads as default
    EXPECT_EQ(Ini::ReadInt(path, "平安银行", "VolumeRatio", -1), 2);
    EXPECT_EQ(Ini::ReadString(path, "浦发银行", "Low", ""), "8");
}

TEST(IniFile, NamesMatchWithoutCaseAndTheFirstDuplicateWins)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    // Both headers match "url", but only the first is searched, so page in the second copy is
    // never found. WriteString replaces only the first HOME line, keeps its spelling, and leaves
    // home=second as it was.
    put(path, "[URL]\nHOME=first\nhome=second\n[url]\npage=hidden\n");
    EXPECT_EQ(Ini::ReadString(path, "url", "home", ""), "first");
    EXPECT_EQ(Ini::ReadString(path, "url", "page", "none"), "none");
    ASSERT_TRUE(Ini::WriteString(path, "Url", "Home", "new"));
    EXPECT_EQ(slurp(path), "[URL]\nHOME=new\nhome=second\n[url]\npage=hidden\n");
}

TEST(IniFile, SectionValuesGiveWhatSingleReadsGive)
{
    // One read for many keys must not change a single answer: every key of a file with
    // duplicates, case differences, blanks, a header as the last line and a key outside any
    // section, read both ways.
    TempFolder dir;
    const auto path = dir.file("WarnSet.ini");
    put(path, Utf8ToLocal("Percent=outside\r\n[平安银行]\r\nPercent = 3.5 \r\nHIGH=12\r\n"
                          "high=13\r\nVolumeRatio=2x\r\nLow=\r\n[浦发银行]\r\nLow=8\r\n"
                          "[平安银行]\r\nCrossoverate=hidden\r\n[空]"));
    for (const char* section : {"平安银行", "浦发银行", "空", "无"}) {
        const Ini::SectionValues values(path, section);
        for (const char* key : {"Percent", "High", "Low", "Crossoverate", "VolumeRatio"}) {
            SCOPED_TRACE(std::string(section) + " " + key);
            EXPECT_EQ(values.ReadString(key, "d"), Ini::ReadString(path, section, key, "d"));
            // Capacity 2 keeps at most one byte, since the capacity leaves room for a terminator,
            // as the capacity test below shows.
            EXPECT_EQ(values.ReadString(key, "", 2), Ini::ReadString(path, section, key, "", 2));
            EXPECT_EQ(values.ReadInt(key, -1), Ini::ReadInt(path, section, key, -1));
        }
    }
    const Ini::SectionValues values(path, "平安银行");
    // HIGH=12 is found before high=13, and "2x" reads as 2. Crossoverate sits in the repeated copy
    // of the section, which is never searched.
    EXPECT_EQ(values.ReadString("High", ""), "12");
    EXPECT_EQ(values.ReadString("Crossoverate", "none"), "none");
    EXPECT_EQ(values.ReadInt("VolumeRatio", -1), 2);
    EXPECT_EQ(Ini::SectionValues(dir.file("missing.ini"), "x").ReadInt("a", 7), 7);
}

TEST(IniFile, CaseFoldingDoesNotMergeDifferentChineseNames)
{
    // Two GBK characters whose trail bytes are the letters 'A' and 'a'.
    TempFolder dir;
    const auto path = dir.file("a.ini");
    const std::string upper = LocalToUtf8("\x81\x41");
    const std::string lower = LocalToUtf8("\x81\x61");
    ASSERT_FALSE(upper.empty());
    ASSERT_FALSE(lower.empty());
    ASSERT_TRUE(Ini::WriteString(path, upper, "k", "1"));
    // Folding every byte to lower case would map the first name onto the second, so finding
    // nothing shows the names stay apart.
    EXPECT_EQ(Ini::ReadString(path, lower, "k", "none"), "none");
}

// Capacity keeps at most capacity minus one stored bytes, then backs off to a character boundary.
// At 8, seven bytes would end mid-character, so six bytes (three characters) remain. At 9 all
// eight bytes fit, 1 and 0 give nothing, and the default is cut the same way ("abcdef" at 4 gives
// "abc").
TEST(IniFile, CapacityCutsStoredBytesWithoutSplittingACharacter)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    ASSERT_TRUE(Ini::WriteString(path, "s", "name", "平安银行")); // 8 stored bytes
    EXPECT_EQ(Ini::ReadString(path, "s", "name", "", 9), "平安银行");
    EXPECT_EQ(Ini::ReadString(path, "s", "name", "", 8), "平安银");
    EXPECT_EQ(Ini::ReadString(path, "s", "name", "", 7), "平安银");
    EXPECT_EQ(Ini::ReadString(path, "s", "name", "", 1), "");
    EXPECT_EQ(Ini::ReadString(path, "s", "name", "", 0), "");
    EXPECT_EQ(Ini::ReadString(path, "s", "missing", "abcdef", 4), "abc");
    ASSERT_TRUE(Ini::WriteString(path, "s", "list", std::string(3000, '1')));
    EXPECT_EQ(Ini::ReadString(path, "s", "list", "", 2048).size(), 2047u);
}

TEST(IniFile, ReadIntTakesTheNumberAtTheStart)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    put(path, "[s]\na=42abc\nb=abc\nc=-7\nd=99999999999\ne=\nf=12345678901234567890\n"
              "g=-12345678901234567890\n");
    // A value with no leading digits gives 0, not the default. Only an empty value falls back to
    // the default, and out-of-range numbers clamp to the int limits.
    EXPECT_EQ(Ini::ReadInt(path, "s", "a", -1), 42);
    EXPECT_EQ(Ini::ReadInt(path, "s", "b", -1), 0);
    EXPECT_EQ(Ini::ReadInt(path, "s", "c", 0), -7);
    EXPECT_EQ(Ini::ReadInt(path, "s", "d", 0), 2147483647);
    EXPECT_EQ(Ini::ReadInt(path, "s", "e", 5), 5);
    // Twenty digits saturate instead of wrapping round.
    EXPECT_EQ(Ini::ReadInt(path, "s", "f", 0), 2147483647);
    EXPECT_EQ(Ini::ReadInt(path, "s", "g", 0), -2147483647 - 1);
}

// A key new to a section goes after that section's last key but before the blank line that ends
// it. A new section goes at the end of the file, and every added line reuses the file's CRLF
// ending.
TEST(IniFile, WriteKeepsUnrelatedLinesOrderAndLineEnding)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    put(path, "; keep me\r\n[Set]\r\nbBriefShow=1\r\n\r\n[url]\r\nhome=h\r\n");
    ASSERT_TRUE(Ini::WriteString(path, "Set", "bSuspendShow", "0"));
    ASSERT_TRUE(Ini::WriteString(path, "url", "home", ""));
    ASSERT_TRUE(Ini::WriteString(path, "update", "num", "1"));
    EXPECT_EQ(slurp(path), "; keep me\r\n[Set]\r\nbBriefShow=1\r\nbSuspendShow=0\r\n\r\n"
                           "[url]\r\nhome=\r\n[update]\r\nnum=1\r\n");
    EXPECT_EQ(Ini::ReadString(path, "url", "home", "default"), "");
}

// A newly created file gets mode 0600. Writing into a folder that does not exist fails and creates
// no folder.
TEST(IniFile, NewFileIsPrivateAndMissingFolderFails)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    ASSERT_TRUE(Ini::WriteString(path, "user", "p", "secret"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(Ini::WriteString(dir.file("Set/Set.ini"), "a", "b", "c"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Set")));
}

TEST(IniFile, WritesThatWouldBreakTheFileAreRefused)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    ASSERT_TRUE(Ini::WriteString(path, "s", "k", "v"));
    const std::string before = slurp(path);
    EXPECT_FALSE(Ini::WriteString(path, "s", "k", "v\n[evil]\nx=1"));
    EXPECT_FALSE(Ini::WriteString(path, "s", "k=x", "v"));
    EXPECT_FALSE(Ini::WriteString(path, "s]x", "k", "v"));
    // Keys come from update lists: one starting with "[" would read back as a section.
    EXPECT_FALSE(Ini::WriteString(path, "s", "[evil]", "v"));
    EXPECT_FALSE(Ini::WriteString(path, "", "k", "v"));
    EXPECT_FALSE(Ini::WriteString(path, "s", "", "v"));
    EXPECT_FALSE(Ini::WriteString(path, "s", "k", std::string("a\0b", 3)));
    EXPECT_FALSE(Ini::WriteString(path, "s", "k", "bad\xFF utf8"));
    // The file is byte-for-byte unchanged, so none of the refused calls wrote anything, even
    // partially.
    EXPECT_EQ(slurp(path), before);
}

// "A" removes both [a] copies together with their keys. The comment line stays because it belongs
// to [B], which comes before the second [a]. Deleting a missing section succeeds without change,
// and on a missing file it succeeds without creating one.
TEST(IniFile, DeleteSectionRemovesEveryCopyAndNothingElse)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    put(path, "[a]\nx=1\n[B]\ny=2\n; note of b\n[a]\nz=3\n[c]\nw=4\n");
    ASSERT_TRUE(Ini::DeleteSection(path, "A"));
    EXPECT_EQ(slurp(path), "[B]\ny=2\n; note of b\n[c]\nw=4\n");
    ASSERT_TRUE(Ini::DeleteSection(path, "missing"));
    EXPECT_EQ(slurp(path), "[B]\ny=2\n; note of b\n[c]\nw=4\n");
    EXPECT_TRUE(Ini::DeleteSection(dir.file("none.ini"), "a"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

TEST(IniFile, HostileContentHasDefinedResults)
{
    TempFolder dir;
    const auto path = dir.file("a.ini");
    // Deterministic bytes, starting with NUL at i=0, that include control and high bytes.
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    // A 10 MiB value is cut to 254 bytes, a line without '=' is skipped, and an unclosed header
    // opens no section. A value ends at NUL, a NUL after ']' still leaves the header valid, and a
    // key before any header belongs to no section. Lines are split at the first '=', so "k==x"
    // gives "=x".
    struct Case
    {
        std::string content;
        std::string expected; // value of [s] k, or "default"
    } cases[] = {
        {garbage, "default"},
        {"[s]\nk=" + std::string(10 * 1024 * 1024, 'x') + "\n", std::string(254, 'x')},
        {"[s]\nno equals sign\nk=v\n", "v"},
        {"[s\nk=v\n", "default"},
        {"[s]\nk=" + std::string("ab\0cd", 5) + "\n", "ab"},
        {std::string("[s]\0\nk=v\n", 10), "v"},
        {"k=outside\n[s]\n", "default"},
        {"[s]\n=v\nk==x\n", "=x"},
        {"", "default"},
    };
    for (const auto& c : cases) {
        put(path, c.content);
        EXPECT_EQ(Ini::ReadString(path, "s", "k", "default"), c.expected)
            << c.content.substr(0, 40);
        // Whatever the layout, a later write must still succeed and read back.
        EXPECT_TRUE(Ini::WriteString(path, "t", "k", "v"));
        EXPECT_EQ(Ini::ReadString(path, "t", "k", ""), "v");
    }
}

TEST(IniFile, ConcurrentThreadsNeverLoseAKey)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    constexpr int kWriters = 4;
    constexpr int kRounds = 150;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // Each thread raises only its own key to 150. If two writers read the same old file and
        // each wrote back its own copy, one key would end below 150. A failing ASSERT_TRUE here
        // only leaves the lambda.
        threads.emplace_back([&, w] {
            for (int i = 0; i <= kRounds; ++i)
                ASSERT_TRUE(
                    Ini::WriteString(path, "Set", "k" + std::to_string(w), std::to_string(i)));
        });
    }
    for (auto& t : threads)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(Ini::ReadInt(path, "Set", "k" + std::to_string(w), -1), kRounds);
}

TEST(IniFile, ConcurrentProcessesNeverLoseAKey)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    constexpr int kRounds = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < 3; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Children leave through _exit so they skip the parent's test teardown, and a failed write
        // shows up as a nonzero exit status checked below. All three keys ending at 150 needs the
        // writers to exclude each other across processes.
        if (pid == 0) {
            for (int i = 0; i <= kRounds; ++i)
                if (!Ini::WriteString(path, "update", "p" + std::to_string(w), std::to_string(i)))
                    ::_exit(1);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(Ini::ReadInt(path, "update", "p" + std::to_string(w), -1), kRounds);
}

// Each of forty rounds kills a child looping on 64 KiB writes after 1000 to 9999 microseconds.
// Every read in between must find the untouched url key and an n that is either absent or starts
// with the full big prefix, never a torn value.
TEST(IniFile, KillDuringWriteNeverLeavesABrokenFile)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    ASSERT_TRUE(Ini::WriteString(path, "url", "home", "http://127.0.0.1:8080"));
    const std::string big(64 * 1024, 'p'); // large enough that a kill lands mid-write
    for (int round = 0; round < 40; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i)
                Ini::WriteString(path, "Set", "n", big + std::to_string(i));
        }
        ::usleep(static_cast<useconds_t>(1000 + (round * 733) % 9000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(Ini::ReadString(path, "url", "home", ""), "http://127.0.0.1:8080");
        const std::string n = Ini::ReadString(path, "Set", "n", "", 1 << 20);
        EXPECT_TRUE(n.empty() || n.compare(0, big.size(), big) == 0) << "round " << round;
    }
    // Leftover temporary files of killed writers are harmless but must not be the settings,
    // and the next write clears them away.
    EXPECT_EQ(Ini::ReadString(path, "url", "home", ""), "http://127.0.0.1:8080");
    ASSERT_TRUE(Ini::WriteString(path, "Set", "n", "after"));
    // Only the settings file and its lock file may remain; the lock file is expected to persist.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "Set.ini" ||
                    entry.path().filename() == "Set.ini.lock")
            << entry.path();
}

namespace {

// The file calls of a replacement as the seam sees them, in order.
std::vector<std::string> g_fileCalls;

// Consecutive writes collapse into one entry, so the recorded order does not depend on how many
// write calls one buffer takes. The real write still runs.
ssize_t recordWrite(int fd, const void* data, std::size_t size)
{
    if (g_fileCalls.empty() || g_fileCalls.back() != "write")
        g_fileCalls.push_back("write");
    return ::write(fd, data, size);
}

// One hook serves both syncs, so fstat on the descriptor tells the folder from the file.
int recordFsync(int fd)
{
    struct stat st
    {
    };
    ::fstat(fd, &st);
    g_fileCalls.push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
    return ::fsync(fd);
}

int recordRename(const char* from, const char* to)
{
    g_fileCalls.push_back("rename");
    return std::rename(from, to);
}

} // namespace

// A write that reported success survives a power cut: its data is on disk before it takes
// the file's name, and the new name is on disk before the write returns.
TEST(IniFile, ReportedWriteIsOnDiskBeforeTheRenameAndTheRenameAfter)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    // Written before the hooks go in, so the recorded calls cover replacing an existing file, not
    // creating one.
    ASSERT_TRUE(Ini::WriteString(path, "Set", "bBriefShow", "1"));
    g_fileCalls.clear();
    // SetFileCalls returns the previous calls. They are put back right after the write and before
    // any check, so a failing expectation cannot leave the recorders in place for later tests.
    const FileCalls system = SetFileCalls({recordWrite, recordFsync, recordRename});
    const bool written = Ini::WriteString(path, "Version", "num", "2.11");
    SetFileCalls(system);
    EXPECT_TRUE(written);
    EXPECT_EQ(g_fileCalls,
              (std::vector<std::string>{"write", "fsync file", "rename", "fsync folder"}));
    EXPECT_EQ(Ini::ReadString(path, "Version", "num", ""), "2.11");
}

// Only the settings name plus a dot and exactly six letters or digits counts as its temporary. A
// seven-character or word suffix, another file's temporary and the lock file are all kept.
TEST(IniFile, WriteRemovesOnlyItsOwnStaleTemporaries)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    for (const char* name : {"Set.ini.Ab12Z9", "Set.ini.000000", "Set.ini.keep", "Set.ini.Ab12Z99",
                             "WarnSet.ini.Ab12Z9", "Set.ini.lock"})
        put(dir.file(name), "x");
    ASSERT_TRUE(Ini::WriteString(path, "Set", "bBriefShow", "1"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Set.ini.Ab12Z9")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Set.ini.000000")));
    for (const char* kept : {"Set.ini.keep", "Set.ini.Ab12Z99", "WarnSet.ini.Ab12Z9"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(kept))) << kept;
}

TEST(IniFile, WriteLeavesOnlyTheOwnersPermissions)
{
    // The password is stored in Set.ini: a file laid out or chmodded readable by others is
    // tightened by the next write, and no write loosens a mode.
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    const struct
    {
        mode_t before;
        mode_t after;
    } cases[] = {{0644, 0600}, {0640, 0600}, {0666, 0600}, {0600, 0600}, {0700, 0700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_TRUE(Ini::WriteString(path, "user", "n", "demo"));
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        // The mode is set back to before between the two writes, so WriteBytes and WriteString are
        // each checked on their own. 0700 stays 0700, showing that group and other bits are
        // cleared while the owner's bits are kept.
        ASSERT_TRUE(Ini::WriteBytes(path, "user", "p", "\x92\x9A\x8D"));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        ASSERT_TRUE(Ini::WriteString(path, "user", "auto", "1"));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
}

TEST(IniFile, ReadOnlyFileRefusesTheWriteAndKeepsItsMode)
{
    TempFolder dir;
    const auto path = dir.file("Set.ini");
    ASSERT_TRUE(Ini::WriteString(path, "Set", "bBriefShow", "1"));
    struct stat st
    {
    };

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = slurp(path);
    // Even rewriting the value already stored is refused, and the mode check below shows the file
    // was not chmodded to allow it.
    EXPECT_FALSE(Ini::WriteString(path, "Set", "bBriefShow", "1"));
    EXPECT_FALSE(Ini::DeleteSection(path, "Set"));
    EXPECT_EQ(slurp(path), before);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(IniFile, LinkedFileIsWrittenThroughItsLink)
{
    TempFolder dir;
    std::filesystem::create_directories(dir.file("dotfiles"));
    const auto target = dir.file("dotfiles/meridex.ini");
    const auto path = dir.file("Set.ini");
    put(target, "[Set]\nBossKey=F9\n");
    // Relative, as dotfiles managers make them.
    ASSERT_EQ(::symlink("dotfiles/meridex.ini", path.c_str()), 0);
    // The path is still a link afterwards and the target has the new line, so the replacement is
    // renamed over the target, not over the link.
    ASSERT_TRUE(Ini::WriteString(path, "Set", "bBriefShow", "0"));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(slurp(target), "[Set]\nBossKey=F9\nbBriefShow=0\n");
    // The replacement happened beside the target: nothing is left in either folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("dotfiles")))
        EXPECT_EQ(entry.path().filename(), "meridex.ini");

    // A link whose target is missing creates the target; a loop is refused.
    const auto dangling = dir.file("WarnSet.ini");
    ASSERT_EQ(::symlink("dotfiles/warn.ini", dangling.c_str()), 0);
    ASSERT_TRUE(Ini::WriteString(dangling, "a", "b", "c"));
    EXPECT_EQ(slurp(dir.file("dotfiles/warn.ini")), "[a]\nb=c\n");
    ASSERT_EQ(::symlink("loop.ini", dir.file("loop.ini").c_str()), 0);
    // A link to itself never resolves to a file, so the write fails.
    EXPECT_FALSE(Ini::WriteString(dir.file("loop.ini"), "a", "b", "c"));
}
