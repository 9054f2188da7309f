#pragma once

#include "client/core/push/PushChannel.h"
#include "client/core/push/PushSettings.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// Hands each fired alert to the worker of every service the trader turned on. The settings file
// is read again at each alert, so what the settings page saved applies to the next alert
// without a restart; a service whose settings changed gets a new worker and keeps the alerts
// that waited. User-interface thread only; Push returns at once.
class PushDispatcher
{
public:
    PushDispatcher(std::string settingsPath, PushChannel::Done done, PushTiming timing = {});
    ~PushDispatcher();
    PushDispatcher(const PushDispatcher&) = delete;
    PushDispatcher& operator=(const PushDispatcher&) = delete;

    // Whether any service is on now.
    bool Active();
    // False when no service is on, so the alert goes nowhere.
    bool Push(const PushAlert& alert);

private:
    void refresh();

    std::string m_path;
    PushChannel::Done m_done;
    PushTiming m_timing;
    PushSettings m_settings;
    std::array<std::unique_ptr<PushChannel>, kPushKinds> m_channels;
    // Workers whose settings went away, ending on their own; destroyed once they have.
    std::vector<std::unique_ptr<PushChannel>> m_retired;
};
