/*
 * Answers each of the window's modal questions by running a Qt dialog with exec() and turning its
 * outcome into a plain value: a button bit, a path or a bool. Opening and saving a file share one
 * helper that differs by accept mode, and a cancelled file or folder dialog comes back as an empty
 * string. No state is kept between calls. The input dialogs and the printer belong to the caller,
 * who passes them in by reference and still holds them afterwards.
 */
#include "window/Dialogs.h"

#include "window/ClientsDlg.h"
#include "window/InpDlg.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

int TQtDialogs::MessageBox(QWidget* parent, TMsgType type, const QString& caption, const QString& text, int buttons,
                           int defaultButton)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (type) {
    case TMsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    struct Map {
        int ours;
        QMessageBox::StandardButton qt;
    };
    // Ties the interface's button bits to Qt's buttons. For mbYes | mbNo (1 + 2 = 3) the loop
    // below adds Yes and No and skips the bits 4 and 8.
    static const Map map[] = {
        {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}, {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}};
    for (const Map& m : map)
        if (buttons & m.ours) {
            QPushButton* b = box.addButton(m.qt);
            if (m.ours == defaultButton)
                box.setDefaultButton(b);
        }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // box.button() gives null for a button that was not added, and clicked may be null too.
    // Without the mask test, null would equal null and report a button that was never shown.
    for (const Map& m : map)
        if ((buttons & m.ours) && clicked == box.button(m.qt))
            return m.ours;
    // Closing must not count as consent: for mbYes | mbNo the bit 8 is absent, 2 is present, and
    // the answer is mbNo. A box with Yes alone gives mbNone.
    for (int fallback : {mbCancel, mbNo, mbOK})
        if (buttons & fallback)
            return fallback;
    return mbNone;
}

namespace {

QString runFileDialog(QWidget* parent, const TFileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, r.title, r.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // SaveDocumentAs asks about replacing a file through MessageBox, so a question from this
    // dialog would be a second one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(r.filters);
    if (r.filterIndex >= 0 && r.filterIndex < r.filters.size())
        dialog.selectNameFilter(r.filters[r.filterIndex]);
    // Qt wants the suffix without its dot, so ".SQL" is passed as "SQL".
    if (!r.defaultExt.isEmpty())
        dialog.setDefaultSuffix(r.defaultExt.mid(1));
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString TQtDialogs::OpenFile(QWidget* parent, const TFileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString TQtDialogs::SaveFile(QWidget* parent, const TFileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

QString TQtDialogs::BrowseFolder(QWidget* parent, const QString& startFolder)
{
    // Existing folders only: the dialog offers no way to make a new one.
    QFileDialog dialog(parent, QStringLiteral("Select database folder"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // ReadOnly is what removes the means to create a folder. Qt's own dialog is forced because a
    // native one need not honour that option.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool TQtDialogs::ShowInput(TInputDlg& dialog) { return dialog.exec() == QDialog::Accepted; }

bool TQtDialogs::ShowClients(TClientsDlg& dialog) { return dialog.exec() == QDialog::Accepted; }

bool TQtDialogs::PrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtDialogs::PrinterSetup(QWidget* parent, QPrinter& printer)
{
    // The printer to print on (or a file to print into) and its paper: the print dialog without what
    // belongs to one job.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // setOptions replaces the whole set, so the page range, selection and collation choices that
    // are not listed here are switched off.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}
