/*
 * Builds script text for the page. ScriptString turns one value into a double-quoted literal with
 * its risky characters escaped. ScriptCall writes a named function call whose arguments are such
 * literals, separated by commas.
 */
#include "client/web/PageScript.h"

QString ScriptString(const QString& value)
{
    QString out;
    // Two extra for the quotes; escapes can grow the string past this.
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'<':
        case u'>':
        case u'\'':
        case 0x2028:
        case 0x2029:
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
            break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString ScriptCall(const char* function, const QStringList& arguments)
{
    QString script = QLatin1String(function) + QLatin1Char('(');
    for (int i = 0; i < arguments.size(); ++i) {
        // A comma goes before every argument but the first; no arguments give "name()".
        if (i)
            script += QLatin1Char(',');
        script += ScriptString(arguments[i]);
    }
    return script + QLatin1Char(')');
}
