#pragma once

#include "client/app/FrameWindows.h"
#include "platform/hotkey/GlobalHotKey.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

// The boss key Alt+F10: grabbed on the display through the platform's key grab; each press
// is posted to the frame as the hot-key message (40961).
class CHotKey : public QObject, public IHotKey
{
public:
    explicit CHotKey(QObject* frame);
    ~CHotKey() override;

    bool Register() override;
    void Unregister() override;
    bool Registered() const { return m_key.Grabbed(); }

private:
    void takePresses();

    QObject* m_frame;
    GlobalHotKey m_key;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
