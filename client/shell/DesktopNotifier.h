#pragma once

#include "client/core/alerts/AlertRecords.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

// Alerts in the desktop's notification centre (org.freedesktop.Notifications): one notification
// per stock, replaced in place by its next alert, urgency critical for limit moves, with the
// actions 查看 and 今日不再提醒. Every call is asynchronous and bounded; where no notification
// server answers, the alert goes to the fallback (the tray icon's balloon).
class CDesktopNotifier : public QObject
{
    Q_OBJECT
public:
    struct Handlers
    {
        std::function<void(const WarningMsgInfo&)> view; // 查看, or a click on the notification
        std::function<void(const WarningMsgInfo&)> mute; // 今日不再提醒
        std::function<void(const QString& title, const QString& body)> fallback;
    };
    static constexpr int kCallTimeoutMs = 5000;

    // `bus` may be unconnected: then everything goes to the fallback. `icon` is the path of the
    // application's icon, `desktopEntry` the name of its desktop entry.
    CDesktopNotifier(QDBusConnection bus, QString icon, QString desktopEntry, Handlers handlers,
                     QObject* parent = nullptr);

    void Notify(const WarningMsgInfo& msg);

    static QString Title(const WarningMsgInfo& msg);
    static QString Body(const WarningMsgInfo& msg);
    // The notification shown now for the stock, 0 when none.
    quint32 IdOf(const std::string& code) const;

private Q_SLOTS:
    // Signals of the notification server (connected by name: Qt D-Bus has no typed form).
    void onActionInvoked(quint32 id, const QString& key);
    void onClosed(quint32 id, quint32 reason);

private:
    void forget(quint32 id);

    QDBusConnection m_bus;
    QString m_icon;
    QString m_desktopEntry;
    Handlers m_handlers;
    std::map<std::string, quint32> m_idOfCode;
    std::map<quint32, WarningMsgInfo> m_shown;
};
