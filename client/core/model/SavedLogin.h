#pragma once

#include <string>

// The login the login dialog keeps in section `user` of Set.ini: the last user name, the
// saved password and the auto-login and remember choices. The password is stored as bytes:
// each byte of its local-code-page form complemented (255 - b), a format existing
// installations rely on.
namespace SavedLogin {

// Every byte b becomes 255 - b; applying it twice gives the bytes back.
std::string Complement(const std::string& bytes);

struct Values
{
    std::string user;     // key `n`, UTF-8
    std::string password; // key `p` complemented back, UTF-8; empty when none is saved
    int autoLogin = -1;   // key `auto`, -1 when missing or empty
    int remember = -1;    // key `rember`, -1 when missing or empty
};

Values Read(const std::string& setIniPath);

// What a successful login stores, in the order the dialog writes it: `n`; `auto` with `p`;
// `rember` with `p`. Automatic login implies remembering, so `p` stays saved when either is
// set. False when a write failed.
bool WriteAfterLogin(const std::string& setIniPath, const std::string& user,
                     const std::string& password, bool autoLogin, bool remember);

} // namespace SavedLogin
