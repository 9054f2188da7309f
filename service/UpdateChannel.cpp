/*
 * Produces what the update channel serves: installer packets, the INI update list carrying a
 * packet's size and SHA-256, and the INI version file. A packet is either filled from a template
 * for the configured version or found by file name in a packets folder. CurrentOffer chooses
 * between these two, using NewestReleasePacket, which ranks file names with VersionBefore.
 * AnnouncedVersion reuses CurrentOffer without reading any bytes.
 */
#include "service/UpdateChannel.h"

#include "base/files/AtomicFile.h"
#include "base/ini/IniText.h"
#include "base/text/LocalText.h"
#include "service/PasswordHash.h"
#include "service/ServiceOptions.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace UpdateChannel {

std::string PacketName(const std::string& version)
{
    return "MERIDEX-" + version + "-setup.sh";
}

std::string PacketBytes(const std::string& templatePath, const std::string& version)
{
    std::string text;
    if (!ReadWholeFile(templatePath, text))
        return {};
    const std::string marker = "@VERSION@";
    // The search resumes after the inserted version, so a version that itself contains the marker
    // is not scanned again. With version "2.1", each nine-character marker becomes three
    // characters.
    for (std::size_t pos = text.find(marker); pos != std::string::npos;
         pos = text.find(marker, pos + version.size()))
        text.replace(pos, marker.size(), version);
    return text;
}

std::string UpdateList(const std::string& installedVersion, const std::string& latestVersion,
                       const std::string& packetUrl, const std::string& packet)
{
    // The same size string goes under both info and UpdatePacket; the "1" suffix on version1,
    // path1, size1 and sha2561 ties those four entries together.
    const std::string size = std::to_string(packet.size());
    IniText ini("");
    ini.set("info", "size", size);
    ini.set("info", "way", "2");
    ini.set("UpdatePacket", "version1", Utf8ToLocal(installedVersion));
    ini.set("UpdatePacket", "path1", Utf8ToLocal(packetUrl));
    ini.set("UpdatePacket", "size1", size);
    ini.set("UpdatePacket", "sha2561", PasswordHash::Sha256Hex(packet));
    ini.set("update_int", "value", "Version#num");
    ini.set("Version", "num", Utf8ToLocal(latestVersion));
    return ini.serialize();
}

std::string VersionFile(const std::string& latestVersion)
{
    IniText ini("");
    ini.set("Version", "num", Utf8ToLocal(latestVersion));
    return ini.serialize();
}

bool VersionBefore(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const std::size_t ai = a.find('.', i);
        const std::size_t bj = b.find('.', j);
        // A side with no parts left reads as "0", so "2.1" and "2.1.0" are equal and give false.
        // strtoul stops at the first non-digit, so "3b" counts as 3 and an empty part as 0. "2.9"
        // against "2.10" compares 9 with 10 and returns true.
        const std::string pa =
            i < a.size() ? a.substr(i, ai == std::string::npos ? ai : ai - i) : "0";
        const std::string pb =
            j < b.size() ? b.substr(j, bj == std::string::npos ? bj : bj - j) : "0";
        const unsigned long na = std::strtoul(pa.c_str(), nullptr, 10);
        const unsigned long nb = std::strtoul(pb.c_str(), nullptr, 10);
        if (na != nb)
            return na < nb;
        i = ai == std::string::npos ? a.size() : ai + 1;
        j = bj == std::string::npos ? b.size() : bj + 1;
    }
    return false;
}

std::optional<ReleasePacket> NewestReleasePacket(const std::string& folder)
{
    // Only names with two to four dotted parts of one to four digits and this build's architecture
    // match; capture group 1 is the version.
    static const std::regex name("MERIDEX-([0-9]{1,4}(\\.[0-9]{1,4}){1,3})-linux-" +
                                 std::string(MERIDEX_PACKET_ARCH) + "-update\\.sh");
    std::optional<ReleasePacket> newest;
    std::error_code ec;
    // Given an error code, the iterator reports failure through ec and yields no entries instead
    // of throwing, so a missing folder gives nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        std::smatch m;
        if (!std::regex_match(file, m, name) || !entry.is_regular_file(ec))
            continue;
        // Only a strictly newer version replaces the pick, so among equal versions the first one
        // in directory order wins.
        if (!newest || VersionBefore(newest->version, m[1]))
            newest = ReleasePacket{m[1], file, entry.path().string()};
    }
    return newest;
}

std::optional<UpdateOffer> CurrentOffer(const ServiceConfig& config,
                                        const std::string& templatePath, bool withBytes)
{
    UpdateOffer offer;
    // Without a packets folder an offer is always returned, built from latestVersion.
    if (config.packetsDir.empty()) {
        offer.version = config.latestVersion;
        offer.name = PacketName(config.latestVersion);
        if (withBytes)
            offer.bytes = PacketBytes(templatePath, config.latestVersion);
        return offer;
    }
    const auto packet = NewestReleasePacket(config.packetsDir);
    if (!packet)
        return std::nullopt;
    offer.version = packet->version;
    offer.name = packet->name;
    // With withBytes false no file is read and bytes stays empty.
    if (withBytes)
        ReadWholeFile(packet->path, offer.bytes);
    return offer;
}

std::string AnnouncedVersion(const ServiceConfig& config)
{
    // A packets folder without a packet offers nothing newer than this build.
    const auto offer = CurrentOffer(config, {}, false);
    return offer ? offer->version : config.latestVersion;
}

} // namespace UpdateChannel
