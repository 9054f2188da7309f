#include "client/shell/FramePorts.h"

#include "client/app/AppMessageBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

struct InvisiblePopup : IAlertPopup
{
    void Place(int, int, int, int) override {}
    void SetTexts(const std::string&, const std::string&, const std::string&) override {}
    void ShowAndActivate() override {}
};

} // namespace

std::unique_ptr<IAlertPopup> PopupPort::CreatePopup(int nId)
{
    if (m_factory)
        return m_factory->CreatePopup(nId);
    return std::make_unique<InvisiblePopup>();
}

WorkArea PopupPort::QueryWorkArea()
{
    return m_factory ? m_factory->QueryWorkArea() : PrimaryWorkArea();
}

void MessageBoxPort::ShowMessage(const std::string& text)
{
    ShowMessageBox(m_owner, QString::fromStdString(text));
}

WorkArea PrimaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 1024, 768};
    const QRect r = screen->availableGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
