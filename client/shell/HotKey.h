#pragma once

#include "client/app/FrameWindows.h"
#include "platform/hotkey/GlobalHotKey.h"

#include <QObject>

#include <memory>

class CPortalShortcut;
class QSocketNotifier;

// The boss key Alt+F10: grabbed on the display through the platform's key grab; each press
// is posted to the frame as the hot-key message (40961). In a Wayland session, where the grab
// sees the key only while one of our windows has the focus, the key is bound through the
// desktop's GlobalShortcuts portal instead when the session bus offers one.
class CHotKey : public QObject, public IHotKey
{
public:
    explicit CHotKey(QObject* frame);
    ~CHotKey() override;

    bool Register() override;
    void Unregister() override;
    bool Registered() const { return m_key.Grabbed() || m_portal; }
    CPortalShortcut* Portal() const { return m_portal.get(); }
    static bool WaylandSession();

private:
    bool grab();
    void takePresses();

    QObject* m_frame;
    GlobalHotKey m_key;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<CPortalShortcut> m_portal;
};
