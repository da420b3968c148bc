// The commands of the Compare Results window's buttons: the exports of its chart and figures, and the
// deleting of a run with its files.
#include "window/compare/CompareResults.h"

#include "rtl/Files.h"
#include "window/Dialogs.h"
#include "window/compare/CompareExport.h"
#include "window/compare/CompareRunList.h"

#include <QDir>
#include <QFileInfo>

QSize TCompareResults::ExportSize() const
{
    return TChartExport{ChartTitle, ResultsChart, ChartLegend, ChartNote}.Size();
}

QString TCompareResults::AskFileName(const QString& title, const QString& ext, const QString& filter)
{
    TFileDialogRequest request;
    request.title = title;
    request.folder = folder_;
    request.fileName = QStringLiteral("Comparison%1").arg(ext);
    request.defaultExt = ext;
    request.filters = {filter};
    return dialogs_.SaveFile(this, request);
}

void TCompareResults::ShowFailure(const QString& text)
{
    dialogs_.MessageBox(this, TMsgType::Error, CompareCaption(), text, mbOK, mbOK);
}

void TCompareResults::ExportPng()
{
    const QString name = AskFileName(QStringLiteral("Export Chart as PNG"), QStringLiteral(".png"),
                                     QStringLiteral("PNG images (*.png)"));
    if (name.isEmpty())
        return;
    const TChartExport image{ChartTitle, ResultsChart, ChartLegend, ChartNote};
    WriteExport(name, image.Png(devicePixelRatioF(), logicalDpiX(), logicalDpiY()), QStringLiteral("The chart"));
}

void TCompareResults::ExportSvg()
{
    const QString name = AskFileName(QStringLiteral("Export Chart as SVG"), QStringLiteral(".svg"),
                                     QStringLiteral("SVG images (*.svg)"));
    if (name.isEmpty())
        return;
    const TChartExport image{ChartTitle, ResultsChart, ChartLegend, ChartNote};
    WriteExport(name, image.Svg(logicalDpiX(), CompareCaption()), QStringLiteral("The chart"));
}

void TCompareResults::ExportCsv()
{
    const QString name = AskFileName(QStringLiteral("Export Figures as CSV"), QStringLiteral(".csv"),
                                     QStringLiteral("CSV files (*.csv)"));
    if (name.isEmpty())
        return;
    // The clients charts draw figures of their own: the CSV holds those of the chart shown.
    const QString csv =
        clientsShown_ ? ClientsFiguresCsv(clientsFigures_, clientsChart_) : CompareFiguresCsv(tickedFigures_);
    WriteExport(name, csv.toUtf8(), QStringLiteral("The figures"));
}

void TCompareResults::WriteExport(const QString& fileName, const QByteArray& bytes, const QString& what)
{
    // Made whole in memory first: only a new file or a regular one is written, never a device or a pipe.
    QString error = bytes.isEmpty() ? QStringLiteral("nothing could be drawn") : QString();
    if (error.isEmpty() && WriteWholeFile(fileName, bytes, error))
        return;
    ShowFailure(QStringLiteral("%1 cannot be written to %2: %3.").arg(what, QDir::toNativeSeparators(fileName), error));
}

void TCompareResults::DeleteRun()
{
    // Only a run already read can be deleted: the lines after the runs are files still being read.
    const int index = list_->CurrentRun();
    if (index < 0)
        return;
    const TStoredRun& run = list_->Runs()[size_t(index)];
    // Only a run's own files are removed: a file that is not a run record is left for the user to look at.
    if (!run.readable) {
        dialogs_.MessageBox(
            this, TMsgType::Information, CompareCaption(),
            QStringLiteral("%1 is not a run record and is left as it is.").arg(QDir::toNativeSeparators(run.fileName)),
            mbOK, mbOK);
        return;
    }
    const TRunRecord& r = run.record;
    const QString question =
        QStringLiteral("Delete the run of %1 on %2 of %3?\nIts files %4 and %5 are removed.")
            .arg(r.run.test, r.engine.engine, list_->DateText(index), QFileInfo(run.fileName).fileName(),
                 QFileInfo(RunCsvFileName(run.fileName)).fileName());
    if (dialogs_.MessageBox(this, TMsgType::Confirmation, CompareCaption(), question, mbYes | mbNo, mbNo) != mbYes)
        return;
    QString error;
    if (!DeleteStoredRun(run, error)) {
        ShowFailure(QStringLiteral("The run cannot be deleted: %1").arg(error));
        RefreshRuns();
        return;
    }
    // The other runs are as they were read: the run leaves the list without the folder being read again.
    list_->Remove(index);
    list_->Fit();
    RebuildChart();
}
