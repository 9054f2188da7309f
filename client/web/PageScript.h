#pragma once

#include <QString>
#include <QStringList>

// A script call of a page function with string arguments, each written as a JSON string
// literal, so that a quote, a backslash, a line separator or "</script>" in a value reaches the
// function as it is and runs nothing.
QString ScriptCall(const char* function, const QStringList& arguments = {});
// One value as a script string literal.
QString ScriptString(const QString& value);
