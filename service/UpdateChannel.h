#pragma once

#include <optional>
#include <string>

struct ServiceConfig;

// The demo update channel: one self-contained installer packet for the latest version and
// the update list that leads every installed version to it.
namespace UpdateChannel {

// File name of the packet of a version: "MERIDEX-<version>-setup.sh".
std::string PacketName(const std::string& version);
// The packet script built from its template; empty when the template cannot be read.
std::string PacketBytes(const std::string& templatePath, const std::string& version);
// The update list (INI text in the local code page) for an installed version, naming the
// packet at `packetUrl`, its size and SHA-256, and the settings the updater carries over.
std::string UpdateList(const std::string& installedVersion, const std::string& latestVersion,
                       const std::string& packetUrl, const std::string& packet);
// The version file: section Version, key num.
std::string VersionFile(const std::string& latestVersion);

// True when dotted version `a` comes before `b`, part by part as numbers (2.9 before 2.10).
bool VersionBefore(const std::string& a, const std::string& b);

// A release's update packet in the folder given by --packets.
struct ReleasePacket
{
    std::string version;
    std::string name; // "MERIDEX-<version>-linux-<arch>-update.sh"
    std::string path;
};
// The newest packet of this machine's architecture in `folder`; none when it holds none.
std::optional<ReleasePacket> NewestReleasePacket(const std::string& folder);

// What the service offers: the newest packet of the packets folder, or without one the demo
// packet of --latest-version. `bytes` empty when the packet cannot be read.
struct UpdateOffer
{
    std::string version;
    std::string name;
    std::string bytes;
};
std::optional<UpdateOffer> CurrentOffer(const ServiceConfig& config,
                                        const std::string& templatePath, bool withBytes);
// The version /soft/lastversion.txt announces.
std::string AnnouncedVersion(const ServiceConfig& config);

} // namespace UpdateChannel
