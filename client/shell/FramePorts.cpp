#include "client/shell/FramePorts.h"

#include "client/app/MessageBoxQueue.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace {

// Used when no factory is set: every call does nothing, so the model's bookkeeping runs on it as
// on a real pop-up.
struct InvisiblePopup : IAlertPopup
{
    void Place(int, int, int, int) override {}
    void SetTexts(const std::string&, const std::string&, const std::string&) override {}
    void ShowAndActivate() override {}
};

// With MERIDEX_ALERT_LOG naming a file, every alert pop-up that opens is also appended to it
// as "time  name  text": the demo run without a display reports what fired.
class LoggedPopup : public IAlertPopup
{
public:
    LoggedPopup(std::unique_ptr<IAlertPopup> inner, std::string log)
        : m_inner(std::move(inner)), m_log(std::move(log))
    {
    }
    void Place(int left, int top, int width, int height) override
    {
        m_inner->Place(left, top, width, height);
    }
    void SetTexts(const std::string& name, const std::string& text,
                  const std::string& time) override
    {
        // Only kept here and written when the pop-up shows; time "09:31", name "ABC" and text "up"
        // give "09:31  ABC  up\n".
        m_line = time + "  " + name + "  " + text + "\n";
        m_inner->SetTexts(name, text, time);
    }
    void ShowAndActivate() override
    {
        // The file is opened in append mode and closed for each pop-up. If it cannot be opened,
        // the line is dropped and the pop-up still shows.
        if (FILE* f = std::fopen(m_log.c_str(), "a")) {
            std::fputs(m_line.c_str(), f);
            std::fclose(f);
        }
        m_inner->ShowAndActivate();
    }

private:
    std::unique_ptr<IAlertPopup> m_inner;
    std::string m_log;
    std::string m_line;
};

std::unique_ptr<IAlertPopup> logged(std::unique_ptr<IAlertPopup> popup)
{
    const char* log = std::getenv("MERIDEX_ALERT_LOG");
    // An unset or empty variable, or a null pop-up from the factory, is returned unwrapped, so a
    // null result stays null.
    if (log == nullptr || *log == '\0' || popup == nullptr)
        return popup;
    return std::make_unique<LoggedPopup>(std::move(popup), log);
}

} // namespace

std::unique_ptr<IAlertPopup> PopupPort::CreatePopup(int nId)
{
    if (m_factory)
        return logged(m_factory->CreatePopup(nId));
    return logged(std::make_unique<InvisiblePopup>());
}

WorkArea PopupPort::QueryWorkArea()
{
    return m_factory ? m_factory->QueryWorkArea() : PrimaryWorkArea();
}

void MessageBoxPort::ShowMessage(const std::string& text)
{
    // Asked for from page calls and server answers, which must not wait for the user.
    PostMessageBox(m_owner, QString::fromStdString(text));
}

WorkArea PrimaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed 1024x768 area at the origin stands in.
    if (!screen)
        return {0, 0, 1024, 768};
    const QRect r = screen->availableGeometry();
    // Width and height become exclusive edges: left 100 and width 1820 give right 1920.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
