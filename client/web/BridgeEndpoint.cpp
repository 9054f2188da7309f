/*
 * Takes the page's `window.external` calls off the web channel, passes them to the bridge, and
 * builds the script that defines those calls. SetBridge stores the bridge and the origin in the
 * form Origin produces. Each call first checks that the page's current URL still has that origin,
 * then looks up the name's number, keeps only a string last argument within kMaxArgumentBytes, and
 * invokes it. BridgeScriptSource combines the qwebchannel.js resource, the table's names and the
 * size limit into a script that checks the document's origin itself and queues calls until the
 * channel is connected.
 */
#include "client/web/BridgeEndpoint.h"

#include "client/web/ImpIDispatch.h"
#include "client/web/PageScript.h"

#include <QFile>
#include <QJsonValue>
#include <QWebEnginePage>

CBridgeEndpoint::CBridgeEndpoint(QWebEnginePage& page, QObject* parent)
    : QObject(parent), m_page(page)
{
}

void CBridgeEndpoint::SetBridge(CImpIDispatch* bridge, const QUrl& origin)
{
    m_bridge = bridge;
    m_origin = Origin(origin);
}

QString CBridgeEndpoint::Origin(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(port);
}

void CBridgeEndpoint::call(const QString& name, const QVariant& argument)
{
    // The origin is checked on every call, not only in SetBridge: after the page navigates
    // elsewhere its URL no longer matches and calls are dropped. An empty stored origin, from a
    // bridge set with a host-less URL, drops every call.
    if (!m_bridge || m_origin.isEmpty() || Origin(m_page.url()) != m_origin)
        return;
    // An unknown name gives kUnknownName, which Invoke matches to no entry and ignores.
    const int number = CImpIDispatch::GetIDsOfNames(name.toStdString());
    std::optional<std::string> text;
    // The channel hands JSON values over as they came.
    const QJsonValue json = argument.typeId() == QMetaType::QJsonValue
                                ? argument.toJsonValue()
                                : QJsonValue::fromVariant(argument);
    // Only a string becomes the argument; a number, object or null leaves `text` empty, so a
    // method that takes a string ignores the call.
    if (json.isString()) {
        const QString value = json.toString();
        // Counted before converting: an oversized argument is not worked on at all.
        if (static_cast<std::size_t>(value.size()) > CImpIDispatch::kMaxArgumentBytes)
            return;
        // Invoke checks the size again in UTF-8 bytes, so a string under the limit in UTF-16 units
        // but over it once converted is still dropped there.
        text = value.toStdString();
    }
    // Both flags are passed, so Invoke returns true for any known name; the result goes nowhere,
    // because the script's stub returns true itself.
    m_bridge->Invoke(number, CImpIDispatch::kMethod | CImpIDispatch::kPropertyGet, text);
}

QString BridgeScriptSource(const QString& origin)
{
    QFile channelFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channel;
    if (channelFile.open(QIODevice::ReadOnly))
        channel = QString::fromUtf8(channelFile.readAll());
    int count = 0;
    const char* const* names = CImpIDispatch::Names(count);
    QStringList quoted;
    for (int i = 0; i < count; ++i)
        quoted << ScriptString(QString::fromLatin1(names[i]));
    // In the script, each name becomes a function on a frozen object that is installed as a
    // non-writable, non-configurable `window.external`. The transport is polled every 10 ms for
    // fewer than 500 tries, about five seconds; until then calls are queued, and on connection
    // they are replayed in order. The length test in the script compares UTF-16 units, like
    // `call`.
    const QString maxChars = QString::number(CImpIDispatch::kMaxArgumentBytes);
    // Each call returns at once; calls made before the channel is up wait in order.
    return QStringLiteral(
               "(function () {\n"
               "'use strict';\n"
               "if (location.protocol + '//' + location.hostname + ':' +\n"
               "    (location.port || (location.protocol === 'https:' ? '443' : '80'))\n"
               "    !== %1) return;\n"
               "%2\n"
               "var queue = [], bridge = null, tries = 0;\n"
               "function deliver(name, args) {\n"
               "  var arg = args.length ? args[args.length - 1] : null;\n"
               "  if (typeof arg === 'string' && arg.length > %3) return;\n"
               "  if (typeof arg !== 'string') arg = null;\n"
               "  if (bridge) bridge.call(name, arg); else queue.push([name, arg]);\n"
               "}\n"
               "var ext = {};\n"
               "[%4].forEach(function (n) {\n"
               "  ext[n] = function () { deliver(n, arguments); return true; };\n"
               "});\n"
               "Object.freeze(ext);\n"
               "Object.defineProperty(window, 'external',\n"
               "  {value: ext, writable: false, configurable: false, enumerable: true});\n"
               "function connect() {\n"
               "  var t = window.qt && window.qt.webChannelTransport;\n"
               "  if (!t) { if (++tries < 500) setTimeout(connect, 10); return; }\n"
               "  new QWebChannel(t, function (ch) {\n"
               "    bridge = ch.objects.meridexBridge;\n"
               "    var waiting = queue; queue = [];\n"
               "    waiting.forEach(function (c) { bridge.call(c[0], c[1]); });\n"
               "  });\n"
               "}\n"
               "connect();\n"
               "})();\n")
        .arg(ScriptString(origin), channel, maxChars, quoted.join(QLatin1Char(',')));
}
