/*
 * Reads and writes the saved login in Set.ini through Ini calls, converting the password between
 * UTF-8 and the complemented local-code-page bytes along the way.
 */
#include "client/core/model/SavedLogin.h"

#include "base/ini/IniFile.h"
#include "base/text/LocalText.h"

#include <optional>

namespace SavedLogin {
namespace {
const char kSection[] = "user";
} // namespace

std::string Complement(const std::string& bytes)
{
    std::string out(bytes);
    for (char& c : out)
        c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return out;
}

Values Read(const std::string& setIniPath)
{
    Values v;
    v.user = Ini::ReadString(setIniPath, kSection, "n", "", 255);
    std::string local = Complement(Ini::ReadBytes(setIniPath, kSection, "p", "", 255));
    // A value cut inside a character (the file holds no NUL, CR or LF) keeps its whole ones.
    std::optional<std::string> text = TryLocalToUtf8(local);
    // Up to three trailing bytes are dropped, one at a time, until the rest converts; a value that
    // still fails after that reads as no password.
    for (int cut = 0; !text && cut < 3 && !local.empty(); ++cut) {
        local.pop_back();
        text = TryLocalToUtf8(local);
    }
    v.password = text.value_or(std::string());
    v.autoLogin = Ini::ReadInt(setIniPath, kSection, "auto", -1);
    v.remember = Ini::ReadInt(setIniPath, kSection, "rember", -1);
    return v;
}

bool WriteAfterLogin(const std::string& setIniPath, const std::string& user,
                     const std::string& password, bool autoLogin, bool remember)
{
    const std::string saved = Complement(Utf8ToLocal(password));
    bool ok = Ini::WriteString(setIniPath, kSection, "n", user);
    ok = Ini::WriteString(setIniPath, kSection, "auto", autoLogin ? "1" : "") && ok;
    ok = Ini::WriteBytes(setIniPath, kSection, "p", autoLogin ? saved : "") && ok;
    // Automatic login needs the password: it is remembered with it.
    const bool keep = remember || autoLogin;
    ok = Ini::WriteString(setIniPath, kSection, "rember", keep ? "1" : "") && ok;
    // This second write of `p` decides what stays: the complemented password when remember or
    // auto-login is set, otherwise nothing.
    ok = Ini::WriteBytes(setIniPath, kSection, "p", keep ? saved : "") && ok;
    return ok;
}

} // namespace SavedLogin
