/*
 * Builds the model, loads its start-up settings and the watch-list text, and keeps m_codes. That
 * table maps every code seen in a quote line to a slot. The slot caches whether the watch-list
 * text holds the code and points to the code's record, which m_lstSelfStocks owns. SetSelfStocks
 * is the only place the text changes. It resets each cached answer to untested, so acceptedSlot
 * tests it again against the new text. storeAndReload writes the current text to SelfStock.ini and
 * hands it to the page.
 */
#include "client/core/alerts/MainFrameModel.h"

#include "base/ini/IniFile.h"
#include "client/core/model/WatchList.h"

#include <algorithm>

namespace {

const char kSelfStockSection[] = "SelfStock";
const char kSelfStockKey[] = "num";

} // namespace

MainFrameModel::MainFrameModel(const SettingsPaths& paths, const MainFramePorts& ports)
    : m_paths(paths), m_ports(ports), m_warnings(ports.popups, ports.tray, ports.sound)
{
}

void MainFrameModel::LoadNotificationSettings(const std::string& programFolder)
{
    m_warnings.SetIconCheck(Ini::ReadInt(m_paths.setIni, "WarnSet", "bIconCheck", 1));
    m_bSoundCheck = Ini::ReadInt(m_paths.setIni, "WarnSet", "bSoundCheck", 1);
    const std::string nSound = Ini::ReadString(m_paths.setIni, "WarnSet", "nSound", "", 255);
    // nSound names a key in section SoundPath. An empty nSound or an empty value there leaves no
    // sound path, so PlayAlertSound stays silent.
    std::string tail =
        nSound.empty() ? std::string() : Ini::ReadString(m_paths.setIni, "SoundPath", nSound, "");
    // Installations made for Windows write the tail with backslashes.
    std::replace(tail.begin(), tail.end(), '\\', '/');
    m_warnings.SetSoundPath(tail.empty() ? std::string() : programFolder + tail);
}

void MainFrameModel::LoadSelfStocks()
{
    SetSelfStocks(Ini::ReadString(m_paths.selfStockIni, kSelfStockSection, kSelfStockKey, "",
                                  WatchList::kCapacity));
}

void MainFrameModel::SetSelfStocks(const std::string& list)
{
    m_strSelfStocks = list;
    // Slots that have a record are kept and only retested. If one were dropped, the next quote
    // would find no record and create a second record for the same code.
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        if (it->second.record) {
            it->second.watched = -1;
            ++it;
        } else {
            it = m_codes.erase(it);
        }
    }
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
    // An unwatched code keeps a slot with watched 0, so repeated quotes for it are refused without
    // searching the text again.
    return slot.watched ? &slot : nullptr;
}

void MainFrameModel::storeAndReload()
{
    Ini::WriteString(m_paths.selfStockIni, kSelfStockSection, kSelfStockKey, m_strSelfStocks);
    m_ports.page.ReloadSelfStocks(m_strSelfStocks);
}
