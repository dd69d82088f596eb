#pragma once

// The printing tests' job site: one machine, layer 1 "Deckschicht" current, the footer lines, a PDF
// printer at 150 dpi on A4 and an empty cover folder.
#include "DialogTestSupport.h"

#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace printtest {

/** Fills the open site of `program` for printing; returns the PDF file the printer writes. */
inline QString setUpPrintProject(dialogtest::ProgramWindow& program)
{
    GlobalDataBlock& g = globalData();
    g.LegendPalettes = DefaultLegendPalettes();
    g.MachineCount = 1;
    g.LayerCount = 2;
    g.Layers[1].Name = QStringLiteral("Deckschicht");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    g.PrintFooterLines = {QStringLiteral("Bauherr Landkreis"), QStringLiteral("Bauleitung Nord"),
                          QStringLiteral("Prüfstelle Süd")};
    const QString pdf = program.home.file(QStringLiteral("Druck.pdf"));
    QPrinter& printer = program.app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("PrintView"),
                                   program.home.file(QStringLiteral("Deckblatt")) + QLatin1Char('/'));
    QDir().mkpath(program.home.file(QStringLiteral("Deckblatt")));
    return pdf;
}

} // namespace printtest
