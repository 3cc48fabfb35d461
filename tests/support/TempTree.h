#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder tree for one test, removed afterwards.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;
    bool isValid() const { return m_dir.isValid(); }
    // The root as a folder key (absolute, cleaned).
    QString root() const;
    QString path(const QString &relative) const;
    // Creates the file (and its folders) with the given bytes; returns its absolute path.
    QString write(const QString &relative, const QByteArray &bytes = {});
    QString mkdir(const QString &relative);
    static QByteArray read(const QString &absolutePath);

private:
    QTemporaryDir m_dir;
};
