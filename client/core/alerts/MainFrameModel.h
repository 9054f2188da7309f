#pragma once

#include "client/core/alerts/AlertRecords.h"
#include "client/core/alerts/WarningQueue.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Full paths of the three settings files, built by the caller from the program folder.
struct SettingsPaths
{
    std::string setIni;
    std::string warnSetIni;
    std::string selfStockIni;
};

// The model state of the main frame: the watch list, the stock records with their alert
// conditions and the warning queue, with the operations on them. No windows: everything
// outside goes through the ports. User-interface thread only.
class MainFrameModel
{
public:
    MainFrameModel(const SettingsPaths& paths, const MainFramePorts& ports);
    ~MainFrameModel() { *m_alive = false; }
    MainFrameModel(const MainFrameModel&) = delete;
    MainFrameModel& operator=(const MainFrameModel&) = delete;

    // Start-up settings: notification switches (missing keys count as on) and the sound
    // path, the program folder followed by the file named for the chosen sound.
    void LoadNotificationSettings(const std::string& programFolder);
    // The watch-list text from SelfStock.ini.
    void LoadSelfStocks();

    // Watch list. Each change completes when the server has answered, with its message and
    // effects then; a change asked for while another waits for its answer runs after it.
    // AddStarToSelfStock: 0 when the text was refused (too short, list full, or a server that
    // answered at once refused it), else 1; a queued change answers 1.
    int AddStarToSelfStock(const std::string& text);
    void DeleteSelfStock(const std::string& code);
    // 0 when the text names no entry of the list (or the server refused at once), else 1.
    int RemoveFromWatchList(const std::string& text);
    bool WatchListChangePending() const { return m_changeRunning; }

    // One quote line "code|name|price|change|volume ratio|turnover".
    void RefreshSelfStockInfo(std::string line);
    // The market state the watch-list page reports with its lines ("open", "closed", ...).
    void SetMarketState(const std::string& state) { m_ports.ticker.SetMarketOpen(state == "open"); }

    // Alert rules of one record, after an update of it.
    void EvaluateAlerts(CenterData::SelfStocksInfo& stock);
    // The alert settings of the stock with that name were saved or cleared.
    void UpdateConditions(const std::string& name);
    void ClearConditions(const std::string& name);

    CenterData::SelfStocksInfo* FindByCode(const std::string& code);
    CenterData::SelfStocksInfo* FindByName(const std::string& name);

    const std::string& SelfStocks() const { return m_strSelfStocks; }
    void SetSelfStocks(const std::string& list);
    const std::vector<std::unique_ptr<CenterData::SelfStocksInfo>>& lstSelfStocks() const
    {
        return m_lstSelfStocks;
    }

    int SoundCheck() const { return m_bSoundCheck; }
    void SetSoundCheck(int bSoundCheck) { m_bSoundCheck = bSoundCheck; }
    WarningQueue& Warnings() { return m_warnings; }
    const WarningQueue& Warnings() const { return m_warnings; }
    const SettingsPaths& Paths() const { return m_paths; }

private:
    void storeAndReload();
    int addNow(const std::string& text);
    void deleteNow(const std::string& code);
    int removeNow(const std::string& text);
    // True when `change` was queued behind a change that waits for the server.
    bool queueBehindRunning(std::function<void()> change);
    void changeFinished();
    // The record of an accepted code (created empty when there is none yet), or null when the
    // watch-list text does not hold the code.
    struct CodeSlot
    {
        signed char watched = -1; // -1 not yet tested against the current watch-list text
        CenterData::SelfStocksInfo* record = nullptr;
    };
    CodeSlot* acceptedSlot(std::string_view code);
    void readConditions(CenterData::SelfStocksInfo& stock);

    SettingsPaths m_paths;
    MainFramePorts m_ports;
    int m_bSoundCheck = 0;
    std::string m_strSelfStocks;
    std::vector<std::unique_ptr<CenterData::SelfStocksInfo>> m_lstSelfStocks;
    WarningQueue m_warnings;
    // Every refresh looks up each line's code twice, in the watch-list text and in the
    // records; one table per code keeps both answers off the linear walks.
    std::unordered_map<std::string, CodeSlot> m_codes;
    bool m_changeRunning = false;
    // Cleared when the model goes, so a late answer of the server finds nothing to change.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::deque<std::function<void()>> m_waitingChanges;
};
