#include "client/shell/HotKey.h"

#include "client/app/FrameEvent.h"

#include <QSocketNotifier>

CHotKey::CHotKey(QObject* frame) : QObject(frame), m_frame(frame) {}

CHotKey::~CHotKey() = default;

bool CHotKey::Register()
{
    Unregister();
    if (!m_key.Grab(GlobalHotKey::kKeysymF10, GlobalHotKey::kAlt))
        return false;
    // Whatever arrived while the grabs were checked came before the key was ours.
    m_key.TakePresses();
    m_notifier = std::make_unique<QSocketNotifier>(m_key.Fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { takePresses(); });
    return true;
}

void CHotKey::Unregister()
{
    m_notifier.reset();
    m_key.Ungrab();
}

void CHotKey::takePresses()
{
    for (int n = m_key.TakePresses(); n > 0; --n)
        PostFrameMessage(m_frame, FrameMessage::HotKey, FrameMessage::HotKey);
}
