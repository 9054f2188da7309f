/*
 * Helpers around the update list: they collect its HTTP reply, write its local copy with CR LF
 * line ends and find that copy, vet packet names, check downloaded packets against the list's INI
 * keys and carry its settings into Set.ini. Every INI read here is capped at kListValueCapacity.
 */
#include "updater/UpdateList.h"

#include "base/ini/IniFile.h"
#include "updater/UpdateHelpers.h"

#include <algorithm>
#include <filesystem>

namespace {

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // Casting to unsigned char keeps std::tolower defined for bytes above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool parseByteCount(const std::string& text, std::int64_t& value)
{
    // Plain digits only, at most 18 of them, so std::stoll cannot overflow. "1024" gives 1024,
    // while "-1", " 5" and "" are refused.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoll(text);
    return true;
}

} // namespace

bool ListReply::onReply(long status, long long)
{
    // Every status is accepted here; the caller judges it afterwards.
    m_status = status;
    return true;
}

bool ListReply::onBody(const char* data, std::size_t size)
{
    m_body.append(data, size);
    return true;
}

std::string LinesWithCrLf(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    // "a\r\nb\nc" gives "a\r\nb\r\nc\r\n". A final "\n" adds no empty line, because the loop ends
    // when pos reaches the size; empty text gives "".
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line + "\r\n";
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return out;
}

std::string FindListFile(const std::string& workDir)
{
    std::error_code ec;
    // A folder that cannot be read ends the loop, and the default name is returned.
    for (std::filesystem::directory_iterator it(workDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (equalsIgnoringAsciiCase(it->path().filename().string(), "update.ini"))
            return it->path().string();
    }
    return workDir + "/Update.ini";
}

std::string PacketName(const std::string& url)
{
    // Without "/", rfind gives npos and npos + 1 is 0, so the whole URL is the name. A trailing
    // "/" gives "", which IsSafePacketName refuses.
    return url.substr(url.rfind('/') + 1);
}

bool IsSafePacketName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // "a\..\b" is refused. No "/" can remain, since PacketName keeps only the text after the last
    // one.
    for (const auto& part : SplitText(name, "\\")) {
        if (part == "." || part == "..")
            return false;
    }
    return true;
}

bool PacketMatchesList(const std::string& listPath, int n, const std::string& digestHex,
                       std::int64_t size)
{
    const std::string index = std::to_string(n);
    std::string digest =
        Ini::ReadString(listPath, "UpdatePacket", "sha256" + index, "", kListValueCapacity);
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!digest.empty() && digest != digestHex)
        return false;
    const std::string sizeText =
        Ini::ReadString(listPath, "UpdatePacket", "size" + index, "", kListValueCapacity);
    std::int64_t expected = 0;
    // A size given in the list but not made of plain digits counts as a mismatch.
    return sizeText.empty() || (parseByteCount(sizeText, expected) && expected == size);
}

void CopyListedSettings(const std::string& listPath, const std::string& setIniPath)
{
    const std::string value =
        Ini::ReadString(listPath, "update_int", "value", "", kListValueCapacity);
    // "Version#num,name|url#page" copies Version/num, Version/name and url/page. A key that the
    // list lacks is written as "".
    for (const auto& item : SplitText(value, "|")) {
        auto parts = SplitText(item, "#");
        if (parts.size() < 2 || parts[0].empty())
            continue;
        for (const auto& key : SplitText(parts[1], ",")) {
            if (key.empty())
                continue;
            Ini::WriteString(setIniPath, parts[0], key,
                             Ini::ReadString(listPath, parts[0], key, "", kListValueCapacity));
        }
    }
}
