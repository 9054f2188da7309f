/*
 * Tests how a saved login is written to and read back from Set.ini. Ini::WriteBytes and
 * Ini::ReadBytes store raw byte values in the ini file. SavedLogin builds on them: it keeps the
 * user, the auto and remember flags, and the password as transformed bytes in the local code page.
 * Each test works in its own TempFolder, so no file state is shared between tests.
 */
#include "client/core/model/SavedLogin.h"
#include "base/files/AtomicFile.h"
#include "base/ini/IniFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// Returns the raw file contents, so a test can search the stored bytes directly instead of going
// through the ini reader.
std::string slurp(const std::string& path)
{
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

} // namespace

TEST(IniBytes, StoresBytesThatAreNoTextUnchanged)
{
    TempFolder dir;
    const std::string ini = dir.file("Set.ini");
    // Not valid in the local code page: the text functions refuse or empty it.
    const std::string bytes("\x92\x9a\x8d\x96\x9b\x9a\x87\xff\x80", 9);
    ASSERT_TRUE(Ini::WriteBytes(ini, "user", "p", bytes));
    EXPECT_EQ(Ini::ReadBytes(ini, "user", "p", ""), bytes);
    // Section and key names are matched without regard to case.
    EXPECT_EQ(Ini::ReadBytes(ini, "USER", "P", ""), bytes);
    // A read size of 4 gives back only the first 3 bytes of the value.
    EXPECT_EQ(Ini::ReadBytes(ini, "user", "p", "", 4), bytes.substr(0, 3));
    EXPECT_EQ(Ini::ReadBytes(ini, "user", "missing", "dflt"), "dflt");
    // The bytes appear in the file as written, neither escaped nor re-encoded.
    EXPECT_EQ(slurp(ini).find(bytes) != std::string::npos, true);

    struct stat st
    {
    };
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The file that holds the password is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniBytes, ValueEndsBeforeNulCrOrLfAndKeepsOtherKeys)
{
    TempFolder dir;
    const std::string ini = dir.file("Set.ini");
    ASSERT_TRUE(Ini::WriteString(ini, "user", "n", "张三"));
    struct Case
    {
        std::string bytes;
        std::string stored;
    };
    // Each value is cut at its first NUL, CR or LF. A leading NUL stores an empty value, which
    // reads back as empty rather than as the default.
    const Case cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {"ab\rcd", "ab"},
        {"ab\ncd", "ab"},
        {std::string("\0x", 2), ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Ini::WriteBytes(ini, "user", "p", c.bytes));
        EXPECT_EQ(Ini::ReadBytes(ini, "user", "p", "?"), c.stored);
    }
    // Rewriting key p four times leaves the UTF-8 user name under n intact.
    EXPECT_EQ(Ini::ReadString(ini, "user", "n", ""), "张三");
    // A section name with ']' or a key with '=' would break the ini syntax, so the write is
    // refused.
    EXPECT_FALSE(Ini::WriteBytes(ini, "us]er", "p", "x"));
    EXPECT_FALSE(Ini::WriteBytes(ini, "user", "p=", "x"));
}

TEST(SavedLogin, PasswordIsStoredAsComplementedLocalBytes)
{
    TempFolder dir;
    const std::string ini = dir.file("Set.ini");
    // With auto-login off and remember on, the password is kept: the file holds a fixed byte
    // sequence rather than the text, and Read turns it back into the password.
    ASSERT_TRUE(SavedLogin::WriteAfterLogin(ini, "demo", "meridex", false, true));
    EXPECT_EQ(Ini::ReadBytes(ini, "user", "p", ""), "\x92\x9a\x8d\x96\x9b\x9a\x87");
    EXPECT_EQ(SavedLogin::Read(ini).password, "meridex");

    // A Chinese password goes through the local code page: 密 is C3 DC in GB18030.
    ASSERT_TRUE(SavedLogin::WriteAfterLogin(ini, "demo", "密a", false, true));
    // Three bytes for two characters: the two local code-page bytes of the first and one for 'a',
    // each transformed the same way.
    EXPECT_EQ(Ini::ReadBytes(ini, "user", "p", ""), "\x3c\x23\x9e");
    EXPECT_EQ(SavedLogin::Read(ini).password, "密a");
}

TEST(SavedLogin, FilesOfExistingInstallationsRead)
{
    TempFolder dir;
    const std::string ini = dir.file("Set.ini");
    // A file laid out as existing installations have it, with CRLF line ends and the key spelled
    // rember, must read unchanged.
    ASSERT_TRUE(AtomicWriteFile(
        ini, "[user]\r\nn=demo\r\np=\x92\x9a\x8d\x96\x9b\x9a\x87\r\nauto=1\r\nrember=1\r\n"));
    const SavedLogin::Values v = SavedLogin::Read(ini);
    EXPECT_EQ(v.user, "demo");
    EXPECT_EQ(v.password, "meridex");
    EXPECT_EQ(v.autoLogin, 1);
    EXPECT_EQ(v.remember, 1);

    // A byte 0xFF of the password would be stored as NUL, which ends the saved text; a value
    // cut inside a character keeps its whole characters.
    ASSERT_TRUE(Ini::WriteBytes(ini, "user", "p",
                                SavedLogin::Complement("ab\xff"
                                                       "cd")));
    EXPECT_EQ(SavedLogin::Read(ini).password, "ab");
    // Here the value ends on a lead byte without its trail byte, so only "ab" survives decoding.
    ASSERT_TRUE(Ini::WriteBytes(ini, "user", "p", SavedLogin::Complement("ab\xc3")));
    EXPECT_EQ(SavedLogin::Read(ini).password, "ab");
}

TEST(SavedLogin, ChoicesDecideWhatStaysSaved)
{
    struct Case
    {
        bool autoLogin;
        bool remember;
        const char* autoValue;
        const char* rememberValue;
        const char* password;
    };
    // Auto-login without remember still keeps the password, or the next start could not log in.
    const Case cases[] = {
        {true, true, "1", "1", "meridex"},
        {true, false, "1", "1", "meridex"},
        {false, true, "", "1", "meridex"},
        {false, false, "", "", ""},
    };
    // Each case gets a fresh folder, so no flag left by an earlier case can be read back.
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string ini = dir.file("Set.ini");
        ASSERT_TRUE(SavedLogin::WriteAfterLogin(ini, "demo", "meridex", c.autoLogin, c.remember));
        SCOPED_TRACE(std::string(c.autoValue) + "/" + c.rememberValue);
        EXPECT_EQ(Ini::ReadString(ini, "user", "n", ""), "demo");
        // An unchosen option is written as an empty value, not 0, and Read maps it to -1.
        EXPECT_EQ(Ini::ReadString(ini, "user", "auto", "?"), c.autoValue);
        EXPECT_EQ(Ini::ReadString(ini, "user", "rember", "?"), c.rememberValue);
        const SavedLogin::Values v = SavedLogin::Read(ini);
        EXPECT_EQ(v.password, c.password);
        EXPECT_EQ(v.autoLogin, c.autoLogin ? 1 : -1);
        // Read reports remember as 1 whenever either choice was made.
        EXPECT_EQ(v.remember, c.remember || c.autoLogin ? 1 : -1);
        // In no case does the plain password appear in the file.
        EXPECT_EQ(slurp(ini).find("meridex"), std::string::npos);
    }
}
