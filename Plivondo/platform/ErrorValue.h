#pragma once

#include <QString>

// An error as the user and the log see it: a domain, a code and a localized text.
// description() is the full form that log lines end with; localizedDescription is the
// short text that alerts and report logs use.
struct ErrorValue
{
    QString domain;
    int code = 0;
    QString localizedDescription;

    QString description() const;

    // Errors raised by the store itself.
    static ErrorValue store(const QString &text) { return {QStringLiteral("Plivondo"), 1, text}; }
    // An errno from a system call, with the file it concerned.
    static ErrorValue posix(int errnoValue, const QString &context = {});
};
