/*
 * Formats an error's full log text and turns an errno into an error that carries the system
 * message.
 */
#include "ErrorValue.h"

#include <cstring>

QString ErrorValue::description() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\" UserInfo={NSLocalizedDescription=%3}")
        .arg(domain)
        .arg(code)
        .arg(localizedDescription);
}

ErrorValue ErrorValue::posix(int errnoValue, const QString &context)
{
    QString text = QString::fromLocal8Bit(std::strerror(errnoValue));
    // An empty context leaves the bare system message.
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return {QStringLiteral("NSPOSIXErrorDomain"), errnoValue, text};
}
