/*
 * Writes an evaluation block as its south-west and north-east corners in one line of text, and
 * closes a run by passing the names of the files that failed to the base dialog.
 */
#include "app/dialogs/IcExportDlg.h"

#include "export/SentenceFields.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

namespace {
constexpr int kAreaText = 534; //!< [DateiExportDlg] BEREICH:
}

QString CIcExportDlg::areaText(double west, double south, double east, double north)
{
    auto corner = [this](double lon, double lat) {
        if (FormatCorner)
            return FormatCorner(lon, lat);
        return SentenceFields::Fixed(lon, 6) + QStringLiteral(" : ") + SentenceFields::Fixed(lat, 6);
    };
    return appTexts().current(kAreaText) + QLatin1Char(' ') + corner(west, south) + QStringLiteral(" -> ") +
           corner(east, north);
}

IcExportRun::Options CIcExportDlg::runOptions()
{
    IcExportRun::Options o;
    o.CleanFileName = [](const QString& name) { return SanitizeFileName(name); };
    return o;
}

void CIcExportDlg::end()
{
    // Stays empty when no file failed; finish() is called either way, with several failures listed
    // one per line.
    QString problem;
    if (!Result.Failed.isEmpty())
        problem = QStringLiteral("Nicht geschrieben:\n") + Result.Failed.join(QLatin1Char('\n'));
    finish(problem);
}
