// Adding and deleting watch-list entries.
#include "client/core/alerts/MainFrameModel.h"

#include "base/ini/IniFile.h"
#include "client/core/model/WatchList.h"

#include <algorithm>
#include <memory>

namespace {

const char kIndex000001[] = "i000001";
const char kShanghaiIndexName[] = "上证指数";

} // namespace

// Changes queue in arrival order while a server answer is awaited. False means nothing is running
// and the caller runs the change at once.
bool MainFrameModel::queueBehindRunning(std::function<void()> change)
{
    if (!m_changeRunning)
        return false;
    m_waitingChanges.push_back(std::move(change));
    return true;
}

void MainFrameModel::changeFinished()
{
    m_changeRunning = false;
    // The check is repeated because a queued change that calls the server sets m_changeRunning
    // again. The rest then waits for that answer's changeFinished. A change refused before any
    // server call leaves it false, and the loop moves on.
    while (!m_changeRunning && !m_waitingChanges.empty()) {
        auto next = std::move(m_waitingChanges.front());
        m_waitingChanges.pop_front();
        next();
    }
}

int MainFrameModel::AddStarToSelfStock(const std::string& text)
{
    // A queued add cannot know its outcome yet, so it answers 1.
    if (queueBehindRunning([this, text] { addNow(text); }))
        return 1;
    return addNow(text);
}

void MainFrameModel::DeleteSelfStock(const std::string& code)
{
    if (!queueBehindRunning([this, code] { deleteNow(code); }))
        deleteNow(code);
}

int MainFrameModel::RemoveFromWatchList(const std::string& text)
{
    if (queueBehindRunning([this, text] { removeNow(text); }))
        return 1;
    return removeNow(text);
}

int MainFrameModel::addNow(const std::string& text)
{
    std::string compact = text;
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    // Spaces are removed first, so "600 000" counts as six characters.
    if (WatchList::CharacterCount(compact) < 6)
        return 0;

    const std::string before = m_strSelfStocks;
    std::string list = m_strSelfStocks;
    std::string entry = WatchList::FirstCharacters(compact, 6);
    bool found = false;
    // These two codes always become index entries, e.g. "399001" becomes "i399001".
    if (entry == "399001" || entry == "399300") {
        entry = "i" + entry;
        found = list.find(entry) != std::string::npos;
    } else if (entry == "000001" && compact.find(kShanghaiIndexName) != std::string::npos) {
        entry = kIndex000001;
        found = list.find(entry) != std::string::npos;
    } else if (entry == "000001" && list.find(kIndex000001) != std::string::npos) {
        // The stock 000001 is a substring of the index entry: take the index out of the way
        // for the test; it comes back at the end of the list.
        WatchList::RemoveAll(list, std::string(kIndex000001) + "|");
        WatchList::RemoveAll(list, std::string("|") + kIndex000001);
        WatchList::RemoveAll(list, kIndex000001);
        // For a list "i000001|600000", the index is removed, leaving "600000". 000001 is not found
        // there, and the index is appended, giving "600000|i000001".
        found = list.find(entry) != std::string::npos;
        WatchList::Append(list, kIndex000001);
    } else {
        found = list.find(entry) != std::string::npos;
    }

    if (found) {
        // A duplicate sends nothing to the server. A list whose index moved to the end is kept in
        // memory only.
        SetSelfStocks(list);
        m_ports.messages.ShowMessage("请不要重复添加！");
        return 1;
    }
    WatchList::Append(list, entry);
    if (!WatchList::FitsCapacity(list)) {
        // The stored list is read back with a fixed capacity and would lose its tail.
        SetSelfStocks(before);
        m_ports.messages.ShowMessage("自选股数量已达上限，请先删除部分股票");
        return 0;
    }
    SetSelfStocks(list);
    // Set before the call, so changes asked for until the answer arrives are queued.
    m_changeRunning = true;
    // Read only when the server answered before the call returned.
    auto result = std::make_shared<int>(-1);
    auto alive = m_alive;
    m_ports.server.ApiWriteWatchList(m_strSelfStocks, [this, alive, result](bool ok) {
        *result = ok ? 1 : 0;
        // After the model is gone, the callback records only the result and touches nothing else.
        if (!*alive)
            return;
        if (ok) {
            storeAndReload();
            m_ports.messages.ShowSuccess("自选股添加成功！");
        } else {
            // The entry stays in memory; the next accepted change stores and sends it too.
            m_ports.messages.ShowMessage("自选股添加失败");
        }
        changeFinished();
    });
    // An answer already given inside the call decides the result (1 or 0); a pending one counts as
    // 1.
    return *result < 0 ? 1 : *result;
}

void MainFrameModel::deleteNow(const std::string& code)
{
    const auto it = std::find_if(m_lstSelfStocks.begin(), m_lstSelfStocks.end(),
                                 [&](const auto& stock) { return stock->strCode == code; });
    if (it == m_lstSelfStocks.end())
        return;
    Ini::DeleteSection(m_paths.warnSetIni, (*it)->strName);
    // The slot goes with the record, since its record pointer would otherwise point to a destroyed
    // record.
    m_codes.erase((*it)->strCode);
    m_lstSelfStocks.erase(it);
    m_ports.ticker.RemoveTickerStock(code);
    // The removal from the list text and the server call follow the same path as
    // RemoveFromWatchList.
    removeNow(code);
}

int MainFrameModel::removeNow(const std::string& text)
{
    if (WatchList::CharacterCount(text) < 6)
        return 0;
    // Index entries are "i" plus six characters, so a text containing 'i' is matched on seven.
    const std::size_t keyLength = text.find('i') != std::string::npos ? 7 : 6;
    // An unknown entry returns 0 before any server call, so m_changeRunning stays false.
    if (!WatchList::HasEntry(m_strSelfStocks, WatchList::FirstCharacters(text, keyLength)))
        return 0;
    std::string list = m_strSelfStocks;
    WatchList::RemoveEntries(list, text);
    SetSelfStocks(list);
    m_changeRunning = true;
    auto result = std::make_shared<int>(-1);
    auto alive = m_alive;
    m_ports.server.ApiDeleteWatchList(text, [this, alive, result](bool ok) {
        *result = ok ? 1 : 0;
        if (!*alive)
            return;
        if (ok)
            storeAndReload();
        else
            m_ports.messages.ShowMessage("删除失败");
        changeFinished();
    });
    return *result < 0 ? 1 : *result;
}
