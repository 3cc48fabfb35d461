/*
 * Formats a clip's size text; from 1000 MiB on it shows GiB, so 1000 MiB appears as about 0.98 GiB
 * rounded to one decimal.
 */
#include "ClipFile.h"

#include "NumberText.h"

QString ClipFile::formattedSize() const
{
    if (fileSize == 0)
        return QStringLiteral("--");
    const double mib = double(fileSize) / 1048576.0;
    if (mib >= 1000.0)
        return NumberText::fixed(mib / 1024.0, 1) + QStringLiteral(" GB");
    return NumberText::fixed(mib, 1) + QStringLiteral(" MB");
}
