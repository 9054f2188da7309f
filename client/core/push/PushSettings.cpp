/*
 * Reads and writes every service's settings in an INI file, one section per service, through the
 * kKinds table indexed by the PushKind value. Load starts from the defaults and overrides only the
 * keys it finds. Save merges into the existing file so other sections survive, then writes it
 * atomically with owner-only permissions. Values are UTF-8 in memory and in the local encoding on
 * disk.
 */
#include "client/core/push/PushSettings.h"

#include "base/files/AtomicFile.h"
#include "base/ini/IniText.h"
#include "base/text/LocalText.h"

#include <cstdlib>

namespace {

struct KindInfo
{
    const char* name;
    const char* section;
    const char* defaultUrl;
};

// This table is indexed by the enum's value, so its rows must stay in PushKind order.
constexpr KindInfo kKinds[kPushKinds] = {
    {"钉钉机器人", "DingTalk", ""},
    {"企业微信机器人", "WeCom", ""},
    {"Bark", "Bark", "https://api.day.app"},
    {"Server酱", "ServerChan", "https://sctapi.ftqq.com"},
    {"自定义 JSON", "Json", ""},
};

const KindInfo& info(PushKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

// A value as the file can hold it: one line, no blanks at either end.
std::string oneLine(const std::string& value)
{
    std::string line;
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '\0')
            line += c;
    const auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
}

} // namespace

const char* PushKindName(PushKind kind)
{
    return info(kind).name;
}

bool PushSettings::AnyEnabled() const
{
    for (const PushTarget& t : targets)
        if (t.enabled)
            return true;
    return false;
}

PushSettings PushSettings::Defaults()
{
    PushSettings s;
    for (PushKind kind : kAllPushKinds)
        s[kind].url = info(kind).defaultUrl;
    return s;
}

PushSettings PushSettings::Load(const std::string& path)
{
    PushSettings s = Defaults();
    std::string content;
    if (!ReadWholeFile(path, content))
        return s;
    for (PushKind kind : kAllPushKinds) {
        const std::string_view body = IniText::sectionBody(content, info(kind).section);
        PushTarget& t = s[kind];
        if (auto on = IniText::findInBody(body, "bEnabled"))
            t.enabled = std::atoi(on->c_str()) != 0;
        if (auto url = IniText::findInBody(body, "strUrl"))
            t.url = LocalToUtf8(*url);
        if (auto key = IniText::findInBody(body, "strKey"))
            t.key = LocalToUtf8(*key);
    }
    return s;
}

bool PushSettings::Save(const std::string& path, std::string* error) const
{
    std::string content;
    ReadWholeFile(path, content); // a missing file starts empty; other sections stay
    IniText text(content);
    for (PushKind kind : kAllPushKinds) {
        const PushTarget& t = (*this)[kind];
        text.set(info(kind).section, "bEnabled", t.enabled ? "1" : "0");
        // Each section gets all three keys written, empty ones included.
        text.set(info(kind).section, "strUrl", Utf8ToLocal(oneLine(t.url)));
        text.set(info(kind).section, "strKey", Utf8ToLocal(oneLine(t.key)));
    }
    return AtomicWriteFile(path, text.serialize(), 0600, error, ExistingMode::OwnerOnly);
}
