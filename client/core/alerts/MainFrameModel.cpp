#include "client/core/alerts/MainFrameModel.h"

#include "base/ini/IniFile.h"
#include "client/core/alerts/WarnSwitches.h"
#include "client/core/model/WatchList.h"

#include <algorithm>

namespace {

const char kSelfStockSection[] = "SelfStock";
const char kSelfStockKey[] = "num";

// The mutes live beside Set.ini.
std::string mutesPath(const std::string& setIni)
{
    const auto slash = setIni.find_last_of('/');
    return (slash == std::string::npos ? std::string() : setIni.substr(0, slash + 1)) +
           "AlertMute.ini";
}

} // namespace

MainFrameModel::MainFrameModel(const SettingsPaths& paths, const MainFramePorts& ports)
    : m_paths(paths), m_ports(ports), m_mutes(mutesPath(paths.setIni), ports.clock.Now()),
      m_warnings(ports.popups, ports.tray, ports.sound)
{
    m_warnings.SetMuteHandler(
        [this](const WarningMsgInfo& msg) { MuteToday(msg.strCode, msg.strName); });
}

const AlertMutes::Entry* MainFrameModel::MuteOf(const std::string& code)
{
    if (!m_mutes.IsMuted(code, m_ports.clock.Now()))
        return nullptr;
    return &m_mutes.All().at(code);
}

void MainFrameModel::MuteToday(const std::string& code, const std::string& name)
{
    m_mutes.Mute(code, name, m_ports.clock.Now());
}

void MainFrameModel::LoadNotificationSettings(const std::string& programFolder)
{
    m_warnings.SetIconCheck(WarnSwitches::Read(m_paths.setIni, WarnSwitches::kIcon));
    m_bSoundCheck = WarnSwitches::Read(m_paths.setIni, WarnSwitches::kSound);
    // A missing choice is the first sound, as the settings dialog shows it.
    const std::string nSound =
        Ini::ReadString(m_paths.setIni, WarnSwitches::kSection, WarnSwitches::kSoundIndex.name,
                        std::to_string(WarnSwitches::kSoundIndex.fallback), 255);
    std::string tail =
        nSound.empty() ? std::string() : Ini::ReadString(m_paths.setIni, "SoundPath", nSound, "");
    // Installations made for Windows write the tail with backslashes.
    std::replace(tail.begin(), tail.end(), '\\', '/');
    m_warnings.SetSoundPath(tail.empty() ? std::string() : programFolder + tail);
    m_alertOptions = AlertOptions::Load(m_paths.setIni);
    m_warnings.SetStacking(m_alertOptions.bStackPopups != 0);
}

void MainFrameModel::LoadSelfStocks()
{
    SetSelfStocks(Ini::ReadString(m_paths.selfStockIni, kSelfStockSection, kSelfStockKey, "",
                                  WatchList::kCapacity));
}

void MainFrameModel::SetSelfStocks(const std::string& list)
{
    m_strSelfStocks = list;
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        if (it->second.record) {
            it->second.watched = -1;
            ++it;
        } else {
            it = m_codes.erase(it);
        }
    }
}

void MainFrameModel::ForgetAccount()
{
    m_warnings.DropAll();
    for (const auto& stock : m_lstSelfStocks)
        m_ports.ticker.RemoveTickerStock(stock->strCode);
    m_codes.clear();
    m_lstSelfStocks.clear();
    m_strSelfStocks.clear();
}

CenterData::SelfStocksInfo* MainFrameModel::FindByCode(const std::string& code)
{
    const auto it = m_codes.find(code);
    return it == m_codes.end() ? nullptr : it->second.record;
}

CenterData::SelfStocksInfo* MainFrameModel::FindByName(const std::string& name)
{
    for (auto& stock : m_lstSelfStocks)
        if (stock->strName == name)
            return stock.get();
    return nullptr;
}

MainFrameModel::CodeSlot* MainFrameModel::acceptedSlot(std::string_view code)
{
    auto it = m_codes.find(std::string(code));
    if (it == m_codes.end()) {
        // Bounded, so a stream of unknown codes cannot grow the table without end.
        if (m_codes.size() > 4096)
            SetSelfStocks(std::string(m_strSelfStocks));
        it = m_codes.emplace(std::string(code), CodeSlot{}).first;
    }
    CodeSlot& slot = it->second;
    if (slot.watched < 0)
        // A whole entry: a fragment of one ("0000" of 600000, "i0" of i000001) would give
        // alerts for a stock nobody watches.
        slot.watched = WatchList::HasEntry(m_strSelfStocks, std::string(code)) ? 1 : 0;
    return slot.watched ? &slot : nullptr;
}

void MainFrameModel::storeAndReload()
{
    Ini::WriteString(m_paths.selfStockIni, kSelfStockSection, kSelfStockKey, m_strSelfStocks);
    m_ports.page.ReloadSelfStocks(m_strSelfStocks);
}
