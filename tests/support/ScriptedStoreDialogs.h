#pragma once

#include "StoreDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers the store's dialogs from a script and records every question asked.
class ScriptedStoreDialogs : public StoreDialogs
{
public:
    struct Alert
    {
        QString message;
        QString informativeText;
    };

    // Answers used in order; when a list runs out, "Cancel" / an empty path.
    QList<ReportAnswer> reportAnswers;
    QStringList savePaths;

    // What was asked.
    QStringList reportPrompts;     // folder paths
    QStringList saveSuggestions;   // suggested names
    QList<Alert> alerts;

    ReportAnswer askReportLocation(const QString &folderPath) override;
    QString chooseReportSavePath(const QString &suggestedName) override;
    void showAlert(const QString &message, const QString &informativeText) override;
};
