#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The ordered, typed argument list of a script handler call. A script receives each argument as one
// command-line word: text as is, a truth value as "true" or "false", numbers in decimal (C locale), an
// enumeration as its code.
class QVScriptArguments {
public:
    void insertText(const QString& text) { mWords.append(text); }
    void insertBoolean(bool value) { mWords.append(value ? QStringLiteral("true") : QStringLiteral("false")); }
    void insertInteger(std::int32_t value) { mWords.append(QString::number(value)); }
    void insertEnumeration(std::uint32_t code) { mWords.append(QString::number(code)); }

    qsizetype count() const { return mWords.size(); }
    const QStringList& words() const { return mWords; }

private:
    QStringList mWords;
};
