/*
 * Checks PushSettings against an ini file in a TempFolder. Loading a missing file gives the
 * defaults with every service off. Saving leaves the file readable by its owner only, keeps
 * sections it does not own, and flattens line breaks in values. Saving over a read-only file fails
 * with an error and leaves the old content in place.
 */
#include "client/core/push/PushSettings.h"

#include "base/files/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st
    {
    };
    // Keeps the permission and special bits and gives 0 when stat fails, so a missing file fails
    // the 0600 check.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PushSettings, EverythingIsOffUntilTurnedOn)
{
    TempFolder folder;
    const PushSettings s = PushSettings::Load(folder.file("missing.ini"));
    EXPECT_FALSE(s.AnyEnabled());
    EXPECT_EQ(s[PushKind::Bark].url, "https://api.day.app");
    EXPECT_EQ(s[PushKind::ServerChan].url, "https://sctapi.ftqq.com");
    EXPECT_EQ(s[PushKind::DingTalk].url, "");
}

// The file holds secrets: written whole, its owner's alone even where an older file was
// readable by others, and read back as saved (values that would break a line made one line).
TEST(PushSettings, SavedFileIsPrivateAndReadsBack)
{
    TempFolder folder;
    const std::string ini = folder.file("Push.ini");
    // An older file, readable by others, with a section PushSettings does not own. The save must
    // keep kept=1 and still narrow the mode to 0600.
    ASSERT_TRUE(AtomicWriteFile(ini, "[Other]\nkept=1\n", 0644));
    PushSettings s = PushSettings::Defaults();
    s[PushKind::DingTalk] = {true, "https://oapi.dingtalk.com/robot/send?access_token=ab=cd",
                             "SEC123"};
    // The address has spaces and a newline around it, which are trimmed. The key has a CRLF
    // inside, which is removed, leaving "Authorization: Bearer t" on one line.
    s[PushKind::Json] = {false, " http://127.0.0.1/x \n", "Authorization: Bearer\r\n t"};
    ASSERT_TRUE(s.Save(ini));
    EXPECT_EQ(modeOf(ini), 0600u);
    const PushSettings back = PushSettings::Load(ini);
    EXPECT_EQ(back[PushKind::DingTalk], s[PushKind::DingTalk]);
    EXPECT_EQ(back[PushKind::Json].url, "http://127.0.0.1/x");
    EXPECT_EQ(back[PushKind::Json].key, "Authorization: Bearer t");
    EXPECT_FALSE(back[PushKind::Json].enabled);
    EXPECT_EQ(back[PushKind::Bark], s[PushKind::Bark]);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(ini, content));
    EXPECT_NE(content.find("kept=1"), std::string::npos);
}

TEST(PushSettings, AReadOnlyFileIsNotReplaced)
{
    TempFolder folder;
    const std::string ini = folder.file("Push.ini");
    // Owner read-only: Save must fail and report why, and the file must still hold bEnabled=0.
    ASSERT_TRUE(AtomicWriteFile(ini, "[Bark]\nbEnabled=0\n", 0400));
    PushSettings s = PushSettings::Defaults();
    s[PushKind::Bark].enabled = true;
    std::string error;
    EXPECT_FALSE(s.Save(ini, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PushSettings::Load(ini)[PushKind::Bark].enabled);
}

} // namespace
