/*
 * Holds the fixed table of bridge names, their numbers and whether each takes a string.
 * GetIDsOfNames maps a name to its number. Invoke checks the number, the flags and the argument,
 * and then `run` sends the call to the model, the frame or the panels attached by Attach. Names
 * gives the script builder the table's names, in table order.
 */
#include "client/web/ImpIDispatch.h"

#include "client/app/FrameWindows.h"
#include "client/core/alerts/MainFrameModel.h"
#include "client/web/BridgePanels.h"
#include "client/web/StarStocksDlg.h"

#include <cstring>

namespace {

struct Entry
{
    // The exact, case-sensitive name the page calls.
    const char* name;
    int number;
    // Whether the call needs a string argument; if not, any argument is ignored.
    bool takesString;
};

// Numbers 2 to 7 are not assigned.
constexpr Entry kTable[] = {
    {"CB_IsOurCustomBrowser", 1, false},  {"CB_RefreshSelfStockInfo", 8, true},
    {"CB_ShowWarningSetDlg", 9, true},    {"CB_DeleteSelfStock", 10, true},
    {"CB_AddStarToSelfStock", 11, true},  {"CB_BtnRefreshSelfStock", 12, false},
    {"CB_BtnReturnDiagnDlg", 13, false},  {"CB_StarTopRefresh", 14, false},
    {"CB_OpenAllIndexInIE", 15, true},    {"CB_OpenAllStocksInIE", 16, false},
    {"CB_OpenAllBuySellInIE", 17, false}, {"CB_OpenMyHome", 18, false},
    {"CB_OpenPayUrl", 19, false},         {"CB_DiagnStock", 20, true},
    {"CB_MarketState", 21, true},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

// A linear search; a number missing from the table gives null.
const Entry* find(int number)
{
    for (const Entry& entry : kTable)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

const char* const* tableNames()
{
    // Filled on the first call only, because Names keeps the returned pointer in its own static.
    static const char* names[kTableSize] = {};
    for (int i = 0; i < kTableSize; ++i)
        names[i] = kTable[i].name;
    return names;
}

} // namespace

void CImpIDispatch::Attach(IMainFrameAccess* frame, IBridgePanels* panels)
{
    m_frame = frame;
    m_panels = panels;
}

int CImpIDispatch::GetIDsOfNames(const std::string& name)
{
    for (const Entry& entry : kTable)
        if (name == entry.name)
            return entry.number;
    return kUnknownName;
}

const char* const* CImpIDispatch::Names(int& count)
{
    count = kTableSize;
    static const char* const* names = tableNames();
    return names;
}

std::optional<bool> CImpIDispatch::Invoke(int number, int flags,
                                          const std::optional<std::string>& argument)
{
    const Entry* entry = find(number);
    if (!entry)
        return std::nullopt;
    std::optional<bool> result;
    // A property read answers true even without kMethod: flags 2 return true and run nothing.
    // Flags 1 alone on a known method run it and return nullopt.
    if (flags & kPropertyGet)
        result = true;
    if (!(flags & kMethod))
        return result;
    // Number 1 is a probe: it returns true even without kPropertyGet and runs nothing.
    if (number == 1)
        return true;
    if (entry->takesString) {
        // A call without a string argument, or with an oversized one, is ignored.
        if (!argument || argument->size() > kMaxArgumentBytes)
            return result;
        run(number, *argument);
    } else {
        // Methods without a string argument get an empty string that they do not use.
        run(number, std::string());
    }
    return result;
}

void CImpIDispatch::run(int number, const std::string& argument)
{
    // While detached, Invoke still returns its result but nothing runs.
    if (!m_frame || !m_panels)
        return;
    MainFrameModel& model = m_frame->Model();
    // Numbers 8, 10, 11 and 21 go to the model, 9 to the frame, and the rest to the panels; number
    // 1 never reaches here.
    switch (number) {
    case 8:
        model.RefreshSelfStockInfo(argument);
        break;
    case 9:
        m_frame->ShowWarningSetDlg(argument);
        break;
    case 10:
        model.DeleteSelfStock(argument);
        break;
    case 11:
        model.AddStarToSelfStock(argument);
        break;
    case 12:
        m_panels->SendRefreshRequest();
        break;
    case 13:
        m_panels->ShowStarStocksTab();
        break;
    case 14:
        m_panels->StarStocks().ReloadStars();
        break;
    case 15:
        m_panels->StarStocks().ClickDetailRel(argument);
        break;
    case 16:
        m_panels->StarStocks().StockListRel();
        break;
    case 17:
        m_panels->StarStocks().StockListRelBuy();
        break;
    case 18:
        m_panels->StarStocks().StockListDetailRel();
        break;
    case 19:
        m_panels->StarStocks().StockJoinVipRel();
        break;
    case 20:
        m_panels->DiagnStock(argument);
        break;
    case 21:
        model.SetMarketState(argument);
        break;
    default:
        break;
    }
}
