/*
 * Wraps the client's private message numbers in Qt events of a single registered type and posts
 * them to a target object; the type is registered once and reused.
 */
#include "client/app/FrameEvent.h"

#include <QCoreApplication>
#include <QObject>

FrameEvent::FrameEvent(int message, int code, QString text)
    : QEvent(eventType()), m_message(message), m_code(code), m_text(std::move(text))
{
}

QEvent::Type FrameEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostFrameMessage(QObject* target, int message, int code, const QString& text)
{
    if (target)
        QCoreApplication::postEvent(target, new FrameEvent(message, code, text));
}
