/*
 * Implements the console frame's ports and the pop-up it hands out, turning every call into a line
 * on the frame's output stream. Page, ticker, tray, sound and server calls go through log, which
 * prints only when verbose is on, while message boxes and shown pop-ups always print. A pop-up
 * keeps the texts set on it and prints them when shown, adding to the frame's shown-alert count,
 * and ticker adds and updates add to the quote count. Each pop-up holds a reference to its frame,
 * so the frame must outlive every pop-up it created.
 */
#include "tools/replay/ConsolePorts.h"

#include <memory>

// One alert pop-up, printed when it is shown.
class ConsolePopup : public IAlertPopup
{
public:
    // The id appears only in the placement log line.
    ConsolePopup(ConsoleFrame& frame, int id) : m_frame(frame), m_id(id) {}
    void Place(int left, int top, int width, int height) override
    {
        // Placement is only logged, and only under verbose; nothing is drawn.
        m_frame.log("popup " + std::to_string(m_id) + " at " + std::to_string(left) + "," +
                    std::to_string(top) + " size " + std::to_string(width) + "x" +
                    std::to_string(height));
    }
    void SetTexts(const std::string& name, const std::string& text,
                  const std::string& time) override
    {
        // The texts are only stored here and printed later by ShowAndActivate, so they must be set
        // before showing or the line prints empty fields.
        m_name = name;
        m_text = text;
        m_time = time;
    }
    void ShowAndActivate() override
    {
        // Prints time, name and text two spaces apart whatever the verbose setting, and counts the
        // alert through the friend access to the frame.
        std::fprintf(m_frame.m_out, "%s  %s  %s\n", m_time.c_str(), m_name.c_str(), m_text.c_str());
        ++m_frame.m_alertsShown;
    }

private:
    ConsoleFrame& m_frame;
    int m_id;
    std::string m_name, m_text, m_time;
};

void ConsoleFrame::log(const std::string& text)
{
    // Logged calls are indented and bracketed so they stand apart from the alert lines.
    if (m_verbose)
        std::fprintf(m_out, "    [%s]\n", text.c_str());
}

bool ConsoleFrame::WriteWatchList(const std::string& list)
{
    log("server: write " + list);
    // Always reports success, so the engine never sees a failed server write.
    return true;
}

bool ConsoleFrame::DeleteWatchList(const std::string& entry)
{
    log("server: delete " + entry);
    return true;
}

void ConsoleFrame::ReloadSelfStocks(const std::string& list)
{
    log("page: stockreload " + list);
}

void ConsoleFrame::ChangeAlertState(const std::string& code, int state)
{
    log("page: changealertstate #sc" + code + " " + std::to_string(state));
}

void ConsoleFrame::AddTickerStock(const std::string& code, const std::string& name, int nTrend,
                                  const std::string& price, const std::string& change)
{
    // Counted before logging, so QuotesTaken grows without verbose too; adds and updates both
    // count, removals do not.
    ++m_quotesTaken;
    log("ticker: add " + code + " " + name + " " + price + " " + change + " trend " +
        std::to_string(nTrend));
}

void ConsoleFrame::UpdateTickerStock(const std::string& code, int nTrend, const std::string& price,
                                     const std::string& change)
{
    ++m_quotesTaken;
    log("ticker: " + code + " " + price + " " + change + " trend " + std::to_string(nTrend));
}

void ConsoleFrame::RemoveTickerStock(const std::string& code)
{
    log("ticker: remove " + code);
}

void ConsoleFrame::ShowMessage(const std::string& text)
{
    // Message boxes print whatever the verbose setting.
    std::fprintf(m_out, "message: %s\n", text.c_str());
}

std::unique_ptr<IAlertPopup> ConsoleFrame::CreatePopup(int nId)
{
    return std::make_unique<ConsolePopup>(*this, nId);
}

WorkArea ConsoleFrame::QueryWorkArea()
{
    // A fixed 1920 x 1050 work area at the origin, so pop-up placement in a replay is the same on
    // every screen.
    return {0, 0, 1920, 1050};
}

void ConsoleFrame::AlertsWaiting(bool waiting)
{
    log(waiting ? "tray: icon flashing" : "tray: normal icon");
}

void ConsoleFrame::Play(const std::string& path)
{
    log("sound: " + path);
}
