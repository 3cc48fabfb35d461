#pragma once

#include "StoreDialogs.h"

class QFileDialog;
class QMessageBox;
class QWidget;

// The store's dialogs as window-modal Qt dialogs over the window.
class QtStoreDialogs : public StoreDialogs
{
public:
    explicit QtStoreDialogs(QWidget *window) : m_window(window) {}

    ReportAnswer askReportLocation(const QString &folderPath) override;
    QString chooseReportSavePath(const QString &suggestedName) override;
    void showAlert(const QString &message, const QString &informativeText) override;

    // The dialogs as shown, for whoever needs to look at them without running them; the caller
    // owns each.
    static QMessageBox *makeReportLocationBox(const QString &folderPath, QWidget *parent);
    static QFileDialog *makeReportSaveDialog(const QString &suggestedName, QWidget *parent);
    static QMessageBox *makeAlertBox(const QString &message, const QString &informativeText, QWidget *parent);

private:
    QWidget *m_window = nullptr;
};
