// The file names the measuring-point editor proposes for its exports: the section's name and the time in
// the job site's Export folder, with the extension of the chosen format. The time's dots must not pass for
// an extension, or a proposal taken as it is gives a file the import's "*.csv" never lists.
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

/** Answers every modal dialog of an export: the format dialog with a format, each file dialog with its
 * proposal as it stands, the closing message with OK. */
class ProposalTaker
{
public:
    explicit ProposalTaker(const char* format)
    {
        QObject::connect(&mTimer, &QTimer::timeout, [format] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* f = qobject_cast<CExportFormatDlg*>(w))
                f->findChild<QPushButton*>(QString::fromLatin1(format))->click();
            else if (auto* d = qobject_cast<QFileDialog*>(w))
                QMetaObject::invokeMethod(d, "accept"); // protected, a slot
            else if (auto* m = qobject_cast<QMessageBox*>(w))
                m->accept();
        });
        mTimer.start(20);
    }

private:
    QTimer mTimer;
};

} // namespace

TEST(MeasuringPointExportNamesTest, AProposalTakenAsItStandsGetsTheFormatsExtension)
{
    TempHome home;
    GlobalDataBlock& g = globalData();
    g.SiteFolder = home.path() + QStringLiteral("/Baustelle");
    g.SectionName = QStringLiteral("A");
    g.LayerCount = 2;
    g.AlternativeValues[0].Source = 1;
    MeasuringPoint p;
    p.Name = QStringLiteral("MP1");
    p.RollerValues[MeasuringPoint::RollerLayer] = 1;
    g.MeasuringPoints.replace({p});
    const QString exportFolder = g.SiteFolder + QStringLiteral("/Export/");
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    ASSERT_TRUE(platform::writeFileAtomically(exportFolder + QStringLiteral("Positions.txt"),
                                              QByteArray("50.98 11.03\r\n")));

    struct Case
    {
        const char* legend;
        int expert;
        int button;
        const char* format;
        const char* name; //!< the file expected, the time left out
    };
    const Case cases[] = {
        {"table", 0, 1560, "table", R"(A\(\d\d\.\d\d\.\d{4} \d\d-\d\d-\d\d\)\.csv)"},
        {"text report", 1, 1560, "text", R"(A\(\d\d\.\d\d\.\d{4} \d\d-\d\d-\d\d\)\.txt)"},
        {"position list report", 1, 1561, "", R"(_A_\(\d\d\.\d\d\.\d{4} \d\d-\d\d-\d\d\)\.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        sharedRuntime().ExpertMode = c.expert;
        const QStringList before = QDir(exportFolder).entryList(QDir::Files);
        {
            CPositionsEingabeDlg dlg(nullptr);
            dlg.show();
            const ProposalTaker taker(c.format);
            dlg.button(c.button)->click();
            dlg.reject();
        }
        QStringList written = QDir(exportFolder).entryList(QDir::Files);
        for (const QString& f : before)
            written.removeOne(f);
        ASSERT_EQ(written.size(), 1) << written.join(u'|').toStdString();
        const QRegularExpression expected(QRegularExpression::anchoredPattern(QString::fromLatin1(c.name)));
        EXPECT_TRUE(expected.match(written[0]).hasMatch()) << written[0].toStdString();
    }
    sharedRuntime().ExpertMode = 0;
    g.MeasuringPoints.clear();
    g.SiteFolder.clear();
    g.SectionName.clear();
}
