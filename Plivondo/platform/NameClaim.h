#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/stat.h>

// Giving a file a name and taking one away, never replacing or removing any file but the one
// meant, also where the file system has no rename that refuses to replace. Paths are absolute;
// a failed call says why in errno. Safe on any thread.
class NameClaim
{
public:
    // Gives the item at `from` the name `to` without ever replacing what is at `to`. On success
    // `from` is gone; on failure both stay as they were.
    static int claim(const QByteArray &from, const QByteArray &to);

    // The atomic rename that refuses to replace, and nothing else to fall back on.
    static int renameNoReplace(const QByteArray &from, const QByteArray &to);
    // The errors of a call the file system does not offer.
    static bool isNotSupported(int err);

    // Removes the item at path only while it is the one meant (isOurs holds for it), never by its
    // name alone: it is first taken out of the way under a hidden name in its folder that keeps
    // its own name, so that what is checked is exactly what is removed, and anything else goes
    // back under its name. On `failed` errno tells why; `gone` means nothing had the name.
    enum class Removal { removed, gone, kept, failed };
    static Removal removeIfStill(const QByteArray &path, const std::function<bool(const struct stat &)> &isOurs);

    // While set, the no-replace rename is refused as unsupported, and `afterLink` runs right
    // after each link of the fallback, with the old name.
    using LinkStepHook = std::function<void(const QString &from)>;
    static void setLinkFallbackForTesting(LinkStepHook afterLink);
};
