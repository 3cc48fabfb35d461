#pragma once

#include <QString>

// How the store talks to the user. The window supplies widgets; tests supply a script.
// Every call is made on the GUI thread and returns when the user has answered.
class StoreDialogs
{
public:
    virtual ~StoreDialogs() = default;

    enum class ReportAnswer { chooseLocation, cancel };

    // "Could not write report": "Choose Location..." or "Cancel".
    virtual ReportAnswer askReportLocation(const QString &folderPath) = 0;
    // A save panel for comma-separated text, starting with suggestedName; empty when cancelled.
    virtual QString chooseReportSavePath(const QString &suggestedName) = 0;
    // A modal alert with a message, an informative text and one "OK" button
    // ("Save failed", "Some files couldn't be moved", ...).
    virtual void showAlert(const QString &message, const QString &informativeText) = 0;
};
