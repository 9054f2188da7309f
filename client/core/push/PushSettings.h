#pragma once

#include <array>
#include <string>

// The services a push can go to. Their order is the order of the settings page.
enum class PushKind
{
    DingTalk,   // DingTalk group robot: webhook, optional signing secret
    WeCom,      // WeCom group robot: webhook
    Bark,       // Bark: server and device key
    ServerChan, // ServerChan: server and SendKey
    Json        // any URL that takes a JSON POST, with an optional header line
};
constexpr int kPushKinds = 5;
constexpr std::array<PushKind, kPushKinds> kAllPushKinds = {
    PushKind::DingTalk, PushKind::WeCom, PushKind::Bark, PushKind::ServerChan, PushKind::Json};

// What the trader calls the service ("钉钉机器人" ...).
const char* PushKindName(PushKind kind);

// One service's settings. What `url` and `key` hold depends on the service:
//   DingTalk    url: the robot's webhook (access_token in it)   key: signing secret (may be empty)
//   WeCom       url: the robot's webhook (key in it)            key: unused
//   Bark        url: the server                                 key: device key
//   ServerChan  url: the server                                 key: SendKey
//   Json        url: where the POST goes                        key: a header line (may be empty)
struct PushTarget
{
    bool enabled = false;
    std::string url;
    std::string key;
    bool operator==(const PushTarget& o) const
    {
        return enabled == o.enabled && url == o.url && key == o.key;
    }
    bool operator!=(const PushTarget& o) const { return !(*this == o); }
};

// Every service's settings, kept in Set/Push.ini apart from Set.ini: they hold secrets, so the
// file is its owner's alone. Everything is off until the trader turns a service on.
struct PushSettings
{
    std::array<PushTarget, kPushKinds> targets{};

    PushTarget& operator[](PushKind kind) { return targets[static_cast<std::size_t>(kind)]; }
    const PushTarget& operator[](PushKind kind) const
    {
        return targets[static_cast<std::size_t>(kind)];
    }
    bool AnyEnabled() const;

    // The public servers of Bark and ServerChan filled in, every service off.
    static PushSettings Defaults();
    // Missing file, sections or keys take the defaults.
    static PushSettings Load(const std::string& path);
    // One atomic replacement of the whole file, mode 0600 (an older, looser file loses its
    // group and other permissions). False, with the reason in `error`, when nothing was written.
    bool Save(const std::string& path, std::string* error = nullptr) const;
};
