/*
 * Plays back scripted answers in order, one per call, and records every prompt the store shows.
 */
#include "support/ScriptedStoreDialogs.h"

StoreDialogs::ReportAnswer ScriptedStoreDialogs::askReportLocation(const QString &folderPath)
{
    reportPrompts.append(folderPath);
    // An exhausted script answers Cancel, so tests need to supply only the answers they care
    // about.
    return reportAnswers.isEmpty() ? ReportAnswer::cancel : reportAnswers.takeFirst();
}

QString ScriptedStoreDialogs::chooseReportSavePath(const QString &suggestedName)
{
    saveSuggestions.append(suggestedName);
    // No scripted path left gives an empty path.
    return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
}

void ScriptedStoreDialogs::showAlert(const QString &message, const QString &informativeText)
{
    alerts.append({message, informativeText});
}
