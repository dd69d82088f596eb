// The measuring-point editor from the project menu, on the paths beside its
// main workflow: the selected point's kind, reference values, label and
// comment edited in place, the position typed in the expert mode, the
// refusals and cancels that must leave the list alone, files that cannot be
// read or written, an editor without an end value to show, and the text
// report of a point that was passed over. Also the capture's look-up of the
// last pass when one map window shows a chart.
#include "DialogTestSupport.h"
#include "MeasuringPointTestSupport.h"

#include "acquisition/RecordListInsert.h"
#include "analysis/MeasuringPointCreation.h"
#include "analysis/MeasuringPointTable.h"
#include "app/controls/ColorLabel.h"
#include "app/controls/MyCheckListBox.h"
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/FarbenDlg.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"
#include "project/CoordinateSystemFile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"
#include "support/FileSizeLimit.h"
#include "texts/Dictionary.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace dialogtest;

namespace {

// Two points built here differ only in name and place, so a test that changes one field can
// compare the rest as text. The fixed time 45352.5 is an OLE date: day 45352 is 1 March 2024 and
// the half is noon.
MeasuringPoint namedPoint(const QString& name, double latitude, double longitude)
{
    MeasuringPoint p;
    p.Name = name;
    p.Latitude = latitude;
    p.Longitude = longitude;
    p.BackColour = 0x00FFFFFF;
    // Layer 1 is the one on which the text report test inserts the passes that MP1 must find, so
    // another value here would empty its list.
    p.RollerValues[MeasuringPoint::RollerLayer] = 1;
    p.Time = 45352.5;
    return p;
}

/** Every field of a point as text, so that a difference shows by name. */
std::string describe(const MeasuringPoint& p)
{
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // text means equal numbers and not merely close ones. A NaN also compares equal this way,
    // which == would deny.
    QStringList parts{p.Name,
                      p.Comment,
                      QString::number(p.CalibrationPoint),
                      QString::number(p.Active),
                      QString::number(p.Latitude, 'g', 17),
                      QString::number(p.Longitude, 'g', 17),
                      QString::number(p.Altitude, 'g', 17),
                      QString::number(p.BackColour, 16),
                      QString::number(p.TextColour, 16),
                      QString::number(p.TextAlignment),
                      QString::number(p.DisplayMode),
                      QString::number(p.Machine),
                      QString::number(p.Time, 'g', 17)};
    // The arrays follow the named fields in index order, so a difference is found by counting the
    // separators from the first reference value on.
    for (double v : p.ReferenceValues)
        parts << QString::number(v, 'g', 17);
    for (int16_t v : p.RollerValues)
        parts << QString::number(v);
    return parts.join(u'|').toStdString();
}

QString readUtf16(const QString& path)
{
    // A file that is missing, unreadable or without the little-endian byte order mark gives an
    // empty string. A caller therefore notices it through a failed search in the text, not through
    // an error of its own.
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes) || !bytes.startsWith("\xFF\xFE"))
        return {};
    // The two bytes of the mark are dropped before decoding; the bytes FF FE 41 00 come back as
    // "A" and not as a mark followed by "A".
    return platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
}

void typeInto(QLineEdit* e, const QString& text)
{
    // With the whole text selected, the first key replaces the old content; without this the keys
    // would be added to it. The keys arrive one by one, so the editor also sees the states
    // between: "45,5" passes through "4", "45" and "45,".
    e->selectAll();
    QTest::keyClicks(e, text);
}

/** Chooses entry `index` of a combo box as a click into its list does. */
void choose(QComboBox* box, int index)
{
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user. The signal is therefore raised by hand after the index is set, so that a slot reading
    // the box finds the new entry.
    box->setCurrentIndex(index);
    box->activated(index);
}

/** Answers the next system colour dialog with `colour`. */
void whenColourDialog(const QColor& colour)
{
    // This must be called before the click that opens the colour dialog, since that click returns
    // only after the dialog has closed.
    whenModal<QColorDialog>([colour](QColorDialog* c) {
        c->setCurrentColor(colour);
        c->accept();
    });
}

/** Answers every message box while it lives and keeps their texts, so an unexpected one cannot hang a test.
 */
class MessageLog
{
public:
    MessageLog()
    {
        // The timer keeps firing inside the event loop of a modal dialog, which is why a box
        // opened deep within a click can be answered. Dialogs of another type are left alone, so
        // this log can live beside the answers set up with whenModal. The text is taken before the
        // box is accepted.
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        // Polling every 10 ms means a box stays up for a moment only. The timer belongs to the
        // object, so the answering ends with the scope of the log, and a log must exist before the
        // click whose messages it is to collect.
        mTimer.start(10);
    }
    // Texts in the order the boxes came up. Declared before the timer and so destroyed after it:
    // the slot cannot run on a list that is already gone.
    QStringList texts;

private:
    QTimer mTimer;
};

/** The files in a folder, by name. */
QStringList filesIn(const QString& folder)
{
    // The order is fixed by name, so two listings can be compared directly. They differ when a
    // file came or went, not when the content of a file changed.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

/** One recorded pass with a 2 m drum on 14 June 2024, inserted as the acquisition inserts it. */
POSITION insertPass(double latitude, double longitude, uint8_t layer, const QTime& clock)
{
    // Value initialisation sets the fields not named below to zero, so a pass carries no leftover
    // values.
    RecordListEntry e{};
    e.Record.Time = EncodeRecordTime(14, 6, 2024, clock.hour(), clock.minute(), clock.second(), 0);
    e.Record.Latitude = latitude;
    e.Record.Longitude = longitude;
    e.Record.Altitude = 210.0f;
    e.Record.Maschine = 1;
    e.Record.Schicht = layer;
    // The drum width counts in millimetres: 2000 is the 2 m drum.
    e.Record.Bandagenbreite = 2000;
    e.Record.Geschwindigkeit = 32;
    e.Record.ZSW = 451;
    e.Record.RMV = 123;
    // The position of the new record is handed back; the callers take 0 as a failed insertion.
    return InsertRecordSorted(globalData(), e);
}

// Gives each test a program window with a site, two points named MP1 and MP2, a project file on
// disk and an export folder. Tests drive the editor through runEditor and then look in two places:
// the global list, which the program works with, and projectFile, which shows what was really
// stored.
class MeasuringPointEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalDataBlock& g = globalData();
        mptest::fillSite(program);
        // The list is replaced and not extended, so row 0 is MP1 and row 1 is MP2 in every test
        // that does not set its own points.
        g.MeasuringPoints.replace(
            {namedPoint(QStringLiteral("MP1"), 50.98, 11.03), namedPoint(QStringLiteral("MP2"), 50.75, 9.5)});
        EnsureDataTree(g.SiteFolder);
        // The project file exists before a test begins, so a test may delete it and watch whether
        // it comes back. A fatal failure here keeps the test body from running at all.
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        ASSERT_TRUE(QDir().mkpath(exportFolder()));
        program.view()->UpdateCommandStates();
    }
    void TearDown() override
    {
        // The data block is global and outlives the window of a single test. Points, machines and
        // end values are put back so that a change, such as an end value whose source was set to
        // 0, does not reach the next test.
        GlobalDataBlock& g = globalData();
        g.MeasuringPoints.clear();
        g.MachineCount = 0;
        g.AlternativeValues = DefaultAlternativeValues();
        // The folder name goes last: the paths of this fixture are built from it.
        g.SiteFolder.clear();
    }

    // Ends with a slash, so callers append a bare file name. The path is built anew from the site
    // folder on each call and is meaningful only between SetUp and TearDown.
    static QString exportFolder() { return globalData().SiteFolder + QStringLiteral("/Export/"); }

    /** A Gauss-Krueger zone with 1000 m added to the east as the project's coordinate system. */
    static void useGaussKruegerZone()
    {
        // A failed ASSERT returns from this helper alone, not from the test. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(platform::writeFileAtomically(CoordinateSystemFile::Path(globalData().SiteFolder),
                                                  QByteArray("KSN;4;2;1;1;2003;12;3;1;1000;1;0;\r\n")));
        // The file must be written first: this hook makes the running program take it up, and
        // coordinates worked out earlier belong to the former system.
        projectCommandHooks().ReadCoordinateSystem();
    }

    /** Runs the editor from the project menu with `act`; false when it did not open. */
    bool runEditor(const std::function<void(CPositionsEingabeDlg*)>& act)
    {
        // Stays false unless the editor really came up, so a command that opens nothing fails the
        // test instead of skipping its checks.
        bool seen = false;
        // Armed before the command, because the command runs the editor as a modal dialog and
        // comes back only once that is closed. For the same reason `act` has to end with a click
        // on OK (1558) or Cancel (1559).
        whenModal<CPositionsEingabeDlg>(act, &seen);
        program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
        return seen;
    }

    // Reads the points back from disk, independent of the global list. Empty when the file cannot
    // be read, so callers assert on the result before they use it.
    static std::optional<ProjectFileCodec::Content> projectFile()
    {
        ProjectFileCodec::Content content;
        if (!ReadProjectFile(ProjectFilePath(globalData()), content))
            return std::nullopt;
        return content;
    }

    // Also supplies the temporary home for files outside the site and the view that receives the
    // menu commands.
    ProgramWindow program;
};

} // namespace

// Walks one point through the kinds of edit in a single session, checking the editor's own copy
// after each step, then closes with OK and compares the global list and the project file with that
// copy.
TEST_F(MeasuringPointEditorTest, KindReferenceValuesLabelAndCommentChangeTheSelectedPointAndOkSavesThem)
{
    // EV1 no longer draws on the compaction value: the method list offers EV2 and EVg alone, so its entries
    // stand for end values 1 and 2.
    globalData().AlternativeValues[0].Source = 0;
    // Both are filled inside the callback and outlive the dialog: mp1 is the untouched first
    // point, atOk the editor's list just before OK.
    MeasuringPoint mp1;
    QList<MeasuringPoint> atOk;
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        // Copied before the first edit; it is the yardstick for the later checks that editing MP2
        // left MP1 as it was.
        mp1 = dlg->localPoints()[0];
        EXPECT_FALSE(dlg->edit(1122)->isEnabled()) << "the position is typed only in the expert mode";
        QComboBox* method = dlg->methodList();
        ASSERT_EQ(method->count(), 2);
        EXPECT_EQ(method->itemText(0), QStringLiteral("EV2"));
        EXPECT_EQ(method->itemText(1), QStringLiteral("EVg"));

        dlg->pointList()->setCurrentRow(1);
        QLineEdit* reference = dlg->edit(1123);
        EXPECT_FALSE(reference->isVisible()) << "an information point has no reference value";

        // The kind: the row's mark and the reference group follow it.
        dlg->radio(1619)->click();
        // The editor's own list changes at once, before OK; the global list is looked at only
        // after the dialog has closed.
        EXPECT_EQ(dlg->localPoints()[1].CalibrationPoint, 1);
        EXPECT_EQ(dlg->rowTexts(1)[0], QStringLiteral("X"));
        EXPECT_TRUE(reference->isVisible());
        EXPECT_FALSE(dlg->radio(1618)->isChecked());

        // A reference value per end value; text that is no number keeps the value.
        choose(method, 0);
        // A decimal comma is accepted on input, while the field shows the value with a point when
        // it is filled again: "45,5" comes back as "45.5".
        typeInto(reference, QStringLiteral("45,5"));
        choose(method, 1);
        // The field follows the chosen method: the second end value has no reference yet, so it
        // shows 0 and not the 45.5 typed for the first.
        EXPECT_EQ(reference->text(), QStringLiteral("0"));
        typeInto(reference, QStringLiteral("61"));
        // The field now reads "x", but the last number typed, 61, stays with the point.
        typeInto(reference, QStringLiteral("x"));
        choose(method, 0);
        EXPECT_EQ(reference->text(), QStringLiteral("45.5"));
        const auto& values = dlg->localPoints()[1].ReferenceValues;
        // List entries and array indexes are offset by one here, since EV1 is missing from the
        // list: entry 0 wrote values[1], entry 1 wrote values[2], and values[0] was not touched.
        EXPECT_EQ(values[0], 0.0);
        EXPECT_EQ(values[1], 45.5);
        EXPECT_EQ(values[2], 61.0);

        // Back to an information point and again a calibration point: the values stay.
        dlg->radio(1618)->click();
        // Only the kind flag and what is shown depend on the switch. The reference values are
        // hidden, not cleared, so a wrong click on the kind loses nothing.
        EXPECT_EQ(dlg->localPoints()[1].CalibrationPoint, 0);
        EXPECT_EQ(dlg->rowTexts(1)[0], QString());
        EXPECT_FALSE(reference->isVisible());
        dlg->radio(1619)->click();
        EXPECT_EQ(dlg->localPoints()[1].ReferenceValues[1], 45.5);

        // The label: above, then hidden (nothing to align), then shown across the layers.
        dlg->radio(1444)->click();
        // Placing the label sets TextAlignment, hiding it or showing it across layers sets
        // DisplayMode. The two are independent fields, which is why the alignment chosen here is
        // still there at the end.
        EXPECT_EQ(dlg->localPoints()[1].TextAlignment, 2);
        EXPECT_TRUE(dlg->radio(1444)->isChecked());
        EXPECT_FALSE(dlg->radio(1442)->isChecked());
        dlg->radio(1627)->click();
        EXPECT_EQ(dlg->localPoints()[1].DisplayMode, 1);
        // The row itself tells how the label is displayed: parentheses for a hidden label, plus
        // signs for one shown across the layers.
        EXPECT_EQ(dlg->rowTexts(1)[1], QStringLiteral("(MP2)"));
        EXPECT_FALSE(dlg->radio(1629)->isChecked());
        EXPECT_FALSE(dlg->radio(1444)->isEnabled());
        dlg->radio(1628)->click();
        EXPECT_EQ(dlg->localPoints()[1].DisplayMode, 2);
        EXPECT_EQ(dlg->rowTexts(1)[1], QStringLiteral("+ MP2 +"));
        EXPECT_FALSE(dlg->radio(1627)->isChecked());
        EXPECT_TRUE(dlg->radio(1444)->isEnabled());

        // Comment and colours.
        dlg->commentEdit()->setFocus();
        QTest::keyClicks(dlg->commentEdit(), QStringLiteral("nachverdichtet"));
        // Three dialogs lie inside one another here. The colour pair is answered when the click on
        // the sample opens it, and each colour dialog is armed just before the button that opens
        // it, so the two answers cannot be mixed up.
        whenModal<FarbenDlg>([](FarbenDlg* f) {
            whenColourDialog(QColor(10, 20, 30));
            QTest::mouseClick(f->backgroundButton(), Qt::LeftButton);
            whenColourDialog(QColor(255, 0, 0));
            QTest::mouseClick(f->textButton(), Qt::LeftButton);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(dlg->colourSample(), Qt::LeftButton);
        // The stored colour has red in the lowest byte: 10, 20, 30 are 0A, 14, 1E in hexadecimal
        // and give 0x1E140A. Pure red likewise becomes 0x0000FF.
        EXPECT_EQ(dlg->localPoints()[1].BackColour, 0x1E140Au);
        EXPECT_EQ(dlg->localPoints()[1].TextColour, 0x0000FFu);
        EXPECT_EQ(dlg->colourSample()->GetBackgroundColor(), 0x1E140Au);

        // Another point shown and this one again: every edit stayed with its own point.
        dlg->pointList()->setCurrentRow(0);
        EXPECT_EQ(describe(dlg->localPoints()[0]), describe(mp1));
        EXPECT_TRUE(dlg->commentEdit()->toPlainText().isEmpty());
        EXPECT_FALSE(reference->isVisible());
        dlg->pointList()->setCurrentRow(1);
        EXPECT_EQ(dlg->commentEdit()->toPlainText(), QStringLiteral("nachverdichtet"));
        EXPECT_EQ(reference->text(), QStringLiteral("45.5"));
        EXPECT_TRUE(dlg->radio(1628)->isChecked());
        EXPECT_TRUE(dlg->radio(1444)->isChecked());
        // Taken before OK, because the dialog must not be asked for its list once it has closed.
        atOk = dlg->localPoints();
        dlg->button(1558)->click();
    }));

    ASSERT_EQ(atOk.size(), 2);
    // After OK the global list has to hold the edits; the checks run on it and not on the copy the
    // dialog worked with.
    const MeasuringPoint p = globalData().MeasuringPoints.at(1);
    EXPECT_EQ(p.CalibrationPoint, 1);
    EXPECT_EQ(p.ReferenceValues[1], 45.5);
    EXPECT_EQ(p.ReferenceValues[2], 61.0);
    EXPECT_EQ(p.TextAlignment, 2);
    EXPECT_EQ(p.DisplayMode, 2);
    EXPECT_EQ(p.Comment, QStringLiteral("nachverdichtet"));
    EXPECT_EQ(p.BackColour, 0x1E140Au);
    EXPECT_EQ(p.TextColour, 0x0000FFu);
    EXPECT_EQ(globalData().MeasuringPoints.at(0).Comment, QString());
    // The file holds the points as the editor had them (the map then draws pure white as almost white).
    const auto content = projectFile();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->MeasuringPoints.size(), 2);
    EXPECT_EQ(describe(content->MeasuringPoints[0]), describe(mp1));
    EXPECT_EQ(describe(content->MeasuringPoints[1]), describe(atOk[1]));
}

// The dated first point leaves a real date in the fields; each undated point selected after it has
// to overwrite that with zeros, while its own stored time stays as it is.
TEST_F(MeasuringPointEditorTest, APointWithoutAValidTimeShowsZerosInsteadOfThePreviousPointsDate)
{
    // A time column mapped to dates written as numbers (20240614) or a damaged file gives no calendar date.
    const struct
    {
        const char* legend;
        double time;
    } cases[] = {
        {"a date written as a number", 20240614.0},
        {"no number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
    };
    MeasuringPoint dated = namedPoint(QStringLiteral("MP1"), 50.98, 11.03);
    // Hour, minute and second all differ from zero, so a leftover in any part of the time field
    // would be seen.
    dated.Time = platform::OleDateTime(2024, 3, 1, 12, 34, 56).days();
    QList<MeasuringPoint> points{dated};
    for (const auto& c : cases) {
        MeasuringPoint p = namedPoint(QString::fromLatin1(c.legend), 50.75, 9.5);
        p.Time = c.time;
        points << p;
    }
    globalData().MeasuringPoints.replace(points);
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        auto* date = dlg->findChild<QDateEdit*>();
        auto* time = dlg->findChild<QTimeEdit*>();
        ASSERT_NE(date, nullptr);
        ASSERT_NE(time, nullptr);
        // Starts at 1, as row 0 is the dated point.
        for (int row = 1; row < points.size(); ++row) {
            SCOPED_TRACE(points[row].Name.toStdString());
            // Going back to the dated point in each round matters: without it the second and third
            // case would find the zeros left by the case before and prove nothing.
            dlg->pointList()->setCurrentRow(0);
            ASSERT_EQ(date->text(), QStringLiteral("01.03.2024"));
            ASSERT_EQ(time->text(), QStringLiteral("12:34:56"));
            dlg->pointList()->setCurrentRow(row);
            EXPECT_EQ(date->text(), QStringLiteral("00.00.0000"));
            EXPECT_EQ(time->text(), QStringLiteral("00:00:00"));
            const double kept = dlg->localPoints()[row].Time;
            // A NaN is unequal even to itself, so it needs the second condition; the two other
            // cases, infinity among them, pass by plain comparison.
            EXPECT_TRUE(kept == points[row].Time || (std::isnan(kept) && std::isnan(points[row].Time)))
                << "the point keeps its time";
        }
        dlg->button(1559)->click();
    }));
}

// A date field moves a date below its minimum up to that minimum, so with the default range both
// points would show a day in 1752.
TEST_F(MeasuringPointEditorTest, APointDatedBeforeTheGregorianSwitchInBritainShowsItsOwnDate)
{
    // The date edit starts at 14.09.1752 unless told otherwise; a point's date reaches back to the year 100.
    MeasuringPoint early = namedPoint(QStringLiteral("MP1"), 50.98, 11.03);
    early.Time = platform::OleDateTime(1700, 3, 1, 8, 0, 0).days();
    MeasuringPoint first = namedPoint(QStringLiteral("MP2"), 50.75, 9.5);
    // OLE dates begin with 1 January of the year 100, so this point lies one day above the lower
    // end.
    first.Time = platform::OleDateTime(100, 1, 2, 0, 0, 0).days();
    globalData().MeasuringPoints.replace({early, first});
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        auto* date = dlg->findChild<QDateEdit*>();
        ASSERT_NE(date, nullptr);
        dlg->pointList()->setCurrentRow(0);
        EXPECT_EQ(date->text(), QStringLiteral("01.03.1700"));
        dlg->pointList()->setCurrentRow(1);
        EXPECT_EQ(date->text(), QStringLiteral("02.01.0100"));
        dlg->button(1559)->click();
    }));
}

// Name and comment share one length limit. The editor has to cut at the same place as the file, or
// text that was visible before OK would be missing after the project is read again.
TEST_F(MeasuringPointEditorTest, ACommentKeepsNoMoreThanTheProjectFileStores)
{
    // The comment has what the record leaves beside the name "MP2".
    const int most = MeasuringPoint::MaxTextLength() - 3;
    QString shown;
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        dlg->pointList()->setCurrentRow(1);
        QPlainTextEdit* comment = dlg->commentEdit();
        comment->setFocus();
        // A pasted text beyond the limit loses its end; a key typed at the limit changes nothing.
        comment->insertPlainText(QString(most - 10, QLatin1Char('a')) + QString(60, QLatin1Char('b')));
        // The text pasted was most - 10 letters a and 60 letters b, that is 50 too many. Ten b are
        // left and the field is exactly full, so this key must have no effect.
        QTest::keyClicks(comment, QStringLiteral("c"));
        shown = comment->toPlainText();
        EXPECT_EQ(shown.size(), most);
        EXPECT_TRUE(shown.endsWith(QString(10, QLatin1Char('b'))));
        // Compared inside EXPECT_TRUE, so a failure does not print two texts of the maximum
        // length.
        EXPECT_TRUE(dlg->localPoints()[1].Comment == shown);
        dlg->button(1558)->click();
    }));
    EXPECT_TRUE(globalData().MeasuringPoints.at(1).Comment == shown);
    // The file gives back what the editor showed.
    const auto content = projectFile();
    // Reading failed or not is settled first; the size check below then guards the index.
    ASSERT_TRUE(content);
    ASSERT_EQ(content->MeasuringPoints.size(), 2);
    EXPECT_EQ(content->MeasuringPoints[1].Comment.size(), most);
    EXPECT_TRUE(content->MeasuringPoints[1].Comment == shown);
}

// The other direction of the shared limit: a growing name takes room away from a comment that
// fitted before, and the editor must show the shortened comment at once, not only after the file
// is read again.
TEST_F(MeasuringPointEditorTest, ARenameLongerThanTheCommentLeavesRoomForShowsWhatTheProjectFileStores)
{
    const int most = MeasuringPoint::MaxTextLength();
    // Beside a name of up to 100 characters this comment fits whole, so it is the rename alone
    // that forces the cut.
    globalData().MeasuringPoints.at(1).Comment = QString(most - 100, QLatin1Char('c'));
    QString name;
    QString comment;
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        dlg->pointList()->setCurrentRow(1);
        // The answer to the name dialog is armed before the rename button is clicked, since that
        // click runs the dialog.
        whenModal<CTextEingabeDlg>([most](CTextEingabeDlg* t) {
            t->edit()->setText(QString(most + 50, QLatin1Char('n'))); // more than the whole record keeps
            t->okButton()->click();
        });
        dlg->button(1548)->click();
        name = dlg->localPoints()[1].Name;
        comment = dlg->commentEdit()->toPlainText();
        // The list and the visible field must agree after the cut; otherwise OK would store
        // something other than what is on the screen.
        EXPECT_TRUE(dlg->localPoints()[1].Comment == comment);
        dlg->button(1558)->click();
    }));
    // Of most + 50 characters the first cut leaves `most`, and the room for the comment is then
    // most - most = 0.
    EXPECT_EQ(name.size(), most);
    EXPECT_TRUE(comment.isEmpty()) << "no room is left beside the name";
    const auto content = projectFile();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->MeasuringPoints.size(), 2);
    EXPECT_TRUE(content->MeasuringPoints[1].Name == name) << "the file gives back the name shown";
    EXPECT_TRUE(content->MeasuringPoints[1].Comment == comment);
}

// Typed coordinates are in the project's system, while the point keeps latitude and longitude, so
// each accepted entry is converted back. The expected project coordinates come from the view's own
// transformation.
TEST_F(MeasuringPointEditorTest, InTheExpertModeTheTypedCoordinatesAndAltitudeMoveThePoint)
{
    ASSERT_NO_FATAL_FAILURE(useGaussKruegerZone());
    // Set before the editor opens; it is what enables the coordinate fields and brings the full
    // list of methods.
    sharedRuntime().ExpertMode = 1;
    CDorvView* view = program.view();
    double east = 0, north = 0, eastB = 0, northB = 0;
    QString unused;
    // Longitude comes before latitude in this call. The result 1 is the success that the test
    // needs before it can rely on east and north.
    ASSERT_EQ(view->TransformToProject(9.5, 50.75, east, north, unused), 1);
    ASSERT_EQ(view->TransformToProject(9.25, 50.5, eastB, northB, unused), 1);
    // Three decimals with a decimal comma. Rounding to a millimetre moves the place by at most
    // 0.0005 m, about 0.000000005 degrees of latitude, well within the tolerance of 1e-7 used
    // below.
    const auto fixed = [](double v) { return QString::number(v, 'f', 3).replace(u'.', u','); };
    QList<MeasuringPoint> atOk;

    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        EXPECT_EQ(dlg->methodList()->count(), 10) << "every end value in the expert mode";
        dlg->pointList()->setCurrentRow(1);
        QLineEdit* eastEdit = dlg->edit(1121);
        QLineEdit* northEdit = dlg->edit(1122);
        ASSERT_TRUE(eastEdit->isEnabled());
        EXPECT_NEAR(eastEdit->text().toDouble(), east, 1e-3) << "shown in the project's coordinates";
        EXPECT_NEAR(northEdit->text().toDouble(), north, 1e-3);

        // 201.25 has an exact binary form, so the altitude can be compared with EXPECT_EQ while
        // the converted coordinates need a tolerance.
        typeInto(dlg->edit(1125), QStringLiteral("201,25"));
        EXPECT_EQ(dlg->localPoints()[1].Altitude, 201.25);
        // East and north are typed one after the other, so the point passes through intermediate
        // places. The check waits until both fields hold the new position.
        typeInto(eastEdit, fixed(eastB));
        typeInto(northEdit, fixed(northB));
        EXPECT_NEAR(dlg->localPoints()[1].Latitude, 50.5, 1e-7);
        EXPECT_NEAR(dlg->localPoints()[1].Longitude, 9.25, 1e-7);

        // A coordinate that is no number, or one far outside the zone, moves nothing.
        typeInto(northEdit, QStringLiteral("Nord"));
        // East is a valid number here, but a position needs both fields: while north reads "Nord"
        // the point stays at the last valid place.
        typeInto(eastEdit, fixed(east));
        EXPECT_NEAR(dlg->localPoints()[1].Latitude, 50.5, 1e-7);
        EXPECT_NEAR(dlg->localPoints()[1].Longitude, 9.25, 1e-7);
        // This time both fields hold numbers, yet a north of 12 lies far from the zone, so the
        // pair is refused as a whole.
        typeInto(northEdit, QStringLiteral("12"));
        EXPECT_NEAR(dlg->localPoints()[1].Latitude, 50.5, 1e-7);
        EXPECT_EQ(dlg->localPoints()[1].Altitude, 201.25);
        atOk = dlg->localPoints();
        dlg->button(1558)->click();
    }));

    const MeasuringPoint p = globalData().MeasuringPoints.at(1);
    EXPECT_NEAR(p.Latitude, 50.5, 1e-7);
    EXPECT_NEAR(p.Longitude, 9.25, 1e-7);
    EXPECT_EQ(p.Altitude, 201.25);
    const auto content = projectFile();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->MeasuringPoints.size(), 2);
    ASSERT_EQ(atOk.size(), 2);
    EXPECT_EQ(describe(content->MeasuringPoints[1]), describe(atOk[1]));
}

// Units are looked up in the loaded dictionary when the editor is built, so the dictionary is
// loaded first. Besides the text, the place in the grid is checked, as a unit beside the wrong
// value would mislead.
TEST_F(MeasuringPointEditorTest, TheMeasuredValuesShowTheUnitsOfTheDictionaryBesideThem)
{
    // A dictionary that names the units of the five values with a unit; the direction has none.
    const QString dictionary = program.home.file(QStringLiteral("Units.txt"));
    const QString body = QStringLiteral("[Einheiten der Messwerte QLM]\r\n"
                                        "\tQLM_MESSWERT_GESCHWINDIGKEIT:\tmph\r\n"
                                        "\tQLM_MESSWERT_ZSW:\tMN/m2\r\n"
                                        "\tQLM_MESSWERT_RMV:\trmv\r\n"
                                        "\tQLM_MESSWERT_FREQUENZ:\t1/s\r\n"
                                        "\tQLM_MESSWERT_AMPLITUDE:\tinch\r\n");
    ASSERT_TRUE(
        platform::writeFileAtomically(dictionary, QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(body)));
    LoadDictionary(dictionary);
    // Loads the usual texts again from its destructor, so this also happens when an ASSERT leaves
    // the test early and later tests do not run with these units.
    const struct GermanAgain
    {
        ~GermanAgain() { LoadDictionary(QString()); }
    } germanAgain;
    const struct
    {
        // Control numbers of the value field and of its unit label; the label is found by its
        // object name, the letter l followed by the number, for example l1452.
        int edit;
        int unit;
        const char* text;
    } rows[] = {{1127, 1452, "MN/m2"},
                {1128, 1454, "rmv"},
                {1129, 1455, "mph"},
                {1131, 1456, "inch"},
                {1132, 1457, "1/s"}};
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.edit);
            QLineEdit* edit = dlg->edit(r.edit);
            auto* unit = dlg->findChild<QLabel*>(QStringLiteral("l%1").arg(r.unit));
            // Stays null when the field is missing or its parent is not laid out as a grid, and
            // the condition below then records a failure instead of calling through a null
            // pointer.
            auto* grid = edit ? qobject_cast<QGridLayout*>(edit->parentWidget()->layout()) : nullptr;
            // No assertion here: the editor must still be closed below.
            if (!edit || !unit || !grid) {
                ADD_FAILURE() << "no unit beside the value";
                continue;
            }
            EXPECT_EQ(unit->text(), QString::fromUtf8(r.text));
            // Right of its value, in the value's row.
            int editRow = 0, editColumn = 0, unitRow = 0, unitColumn = 0, span = 0;
            // Both spans are written to the same variable, as only row and column are of interest.
            grid->getItemPosition(grid->indexOf(edit), &editRow, &editColumn, &span, &span);
            grid->getItemPosition(grid->indexOf(unit), &unitRow, &unitColumn, &span, &span);
            EXPECT_EQ(unitRow, editRow);
            EXPECT_EQ(unitColumn, editColumn + 1);
        }
        dlg->button(1559)->click();
    }));
}

// Each case sets up its answers, then clicks the button that asks for them. Around each of them
// the same checks run: points, selection, row, colour sample and files unchanged, and no message
// shown.
TEST_F(MeasuringPointEditorTest, EveryCancelAndEveryRefusedAnswerLeavesTheListAsItWas)
{
    // Set for the whole test, before the editor is opened, so all the cases run in one session of
    // the editor.
    sharedRuntime().ExpertMode = 1;
    const QString positions = exportFolder() + QStringLiteral("Positions.txt");
    ASSERT_TRUE(platform::writeFileAtomically(positions, QByteArray("50.98 11.03\r\n")));
    // A header and a line of four fields: the import's identity assignment needs 27.
    const QString shortTable = exportFolder() + QStringLiteral("kurz.csv");
    ASSERT_TRUE(platform::writeFileAtomically(
        shortTable, QByteArray("Bezeichnung\tLongitude\tLatitude\tAltitude\r\nP9\t11.03\t50.5\t200\r\n")));
    // Taken after the two input files were written, so they count as already present and only a
    // file left by a case makes a difference.
    const QStringList filesBefore = filesIn(exportFolder());

    using Act = std::function<void(CPositionsEingabeDlg*)>;
    const std::pair<const char*, Act> cases[] = {
        {"rename cancelled",
         [](CPositionsEingabeDlg* dlg) {
             whenModal<CTextEingabeDlg>([](CTextEingabeDlg* t) {
                 t->edit()->setText(QStringLiteral("Platte 7"));
                 t->cancelButton()->click();
             });
             dlg->button(1548)->click();
         }},
        {"renamed to nothing",
         [](CPositionsEingabeDlg* dlg) {
             // An empty name is confirmed with OK, not cancelled, so here the editor itself has to
             // refuse it.
             whenModal<CTextEingabeDlg>([](CTextEingabeDlg* t) {
                 t->edit()->clear();
                 t->okButton()->click();
             });
             dlg->button(1548)->click();
         }},
        {"colours chosen, then the pair cancelled",
         [](CPositionsEingabeDlg* dlg) {
             // The background colour is accepted in the inner dialog and then given up in the
             // outer one; a choice taken over too early would show in the point or in the sample.
             whenModal<FarbenDlg>([](FarbenDlg* f) {
                 whenColourDialog(QColor(10, 20, 30));
                 QTest::mouseClick(f->backgroundButton(), Qt::LeftButton);
                 QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
             });
             QTest::mouseClick(dlg->colourSample(), Qt::LeftButton);
         }},
        {"export format cancelled",
         [](CPositionsEingabeDlg* dlg) {
             whenModal<CExportFormatDlg>([](CExportFormatDlg* f) { f->reject(); });
             dlg->button(1560)->click();
         }},
        {"export file not chosen",
         [](CPositionsEingabeDlg* dlg) {
             whenModal<CExportFormatDlg>([](CExportFormatDlg* f) { f->tableButton()->click(); });
             // An empty file name stands for a file dialog closed without a choice.
             whenFileDialog(QString());
             dlg->button(1560)->click();
         }},
        {"position list not chosen",
         [](CPositionsEingabeDlg* dlg) {
             whenFileDialog(QString());
             dlg->button(1561)->click();
         }},
        {"report file not chosen",
         [&positions](CPositionsEingabeDlg* dlg) {
             // The conversion asks twice, first for the source and then for the report. The second
             // answer is armed only when the first is given, so it cannot be used up by the first
             // dialog.
             whenFileDialog(positions, [] { whenFileDialog(QString()); });
             dlg->button(1561)->click();
         }},
        {"import cancelled",
         [](CPositionsEingabeDlg* dlg) {
             whenModal<CPositionsImportDlg>([](CPositionsImportDlg* imp) {
                 imp->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
             });
             dlg->button(1562)->click();
         }},
        {"import without a usable line",
         [&shortTable](CPositionsEingabeDlg* dlg) {
             whenModal<CPositionsImportDlg>([&shortTable](CPositionsImportDlg* imp) {
                 ASSERT_TRUE(imp->takeSource(shortTable));
                 // Moves the first line to import past the header. What remains is the one line
                 // with four fields, which is too short, so the import ends without a point.
                 imp->stepFirstLine(1);
                 imp->importButton()->click();
             });
             dlg->button(1562)->click();
         }},
    };

    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        dlg->pointList()->setCurrentRow(1);
        // Recorded after the row is selected, because selection and row text are part of what must
        // stay the same.
        const QList<MeasuringPoint> before = dlg->localPoints();
        const QStringList rowBefore = dlg->rowTexts(1);
        for (const auto& [legend, act] : cases) {
            SCOPED_TRACE(legend);
            // A log per case, alive before the action begins: an unexpected box is closed instead
            // of blocking the test, and its text shows up in the failure below.
            MessageLog messages;
            act(dlg);
            EXPECT_EQ(dlg->localPoints(), before);
            EXPECT_EQ(dlg->selected(), 1);
            EXPECT_EQ(dlg->rowTexts(1), rowBefore);
            EXPECT_EQ(dlg->colourSample()->GetBackgroundColor(), before[1].BackColour);
            EXPECT_EQ(filesIn(exportFolder()), filesBefore) << "no file written";
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
        }
        dlg->button(1559)->click();
    }));
}

// Covers the three ways of writing a file from the editor. Each must end in exactly one message
// that names the target, which also rules out a second one announcing success.
TEST_F(MeasuringPointEditorTest, AnExportThatCannotBeWrittenNamesTheFileAndDoesNotReportItDone)
{
    sharedRuntime().ExpertMode = 1;
    const QString positions = exportFolder() + QStringLiteral("Positions.txt");
    ASSERT_TRUE(platform::writeFileAtomically(positions, QByteArray("50.98 11.03\r\n")));
    // A file where the target's folder should be: nothing can be created under it.
    const QString blocked = exportFolder() + QStringLiteral("gesperrt");
    // An ordinary file takes the name, so a path such as gesperrt/punkte.csv has no folder to lie
    // in, whatever rights the test runs with.
    ASSERT_TRUE(platform::writeFileAtomically(blocked, QByteArray("x")));

    struct Case
    {
        const char* legend;
        int button;
        int format; //!< the export format dialog's answer: 1 text, 2 table; 0 for the conversion
        QString target;
    };
    const Case cases[] = {
        {"table", 1560, 2, blocked + QStringLiteral("/punkte.csv")},
        {"text report", 1560, 1, blocked + QStringLiteral("/punkte.txt")},
        {"position list report", 1561, 0, blocked + QStringLiteral("/positionen.txt")},
    };
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        const QList<MeasuringPoint> before = dlg->localPoints();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.legend);
            MessageLog messages;
            // The conversion button shows no format dialog; it asks for the source list first and
            // the target second, hence the nested answer in the other branch.
            if (c.format != 0) {
                whenModal<CExportFormatDlg>([&c](CExportFormatDlg* f) {
                    (c.format == 1 ? f->textButton() : f->tableButton())->click();
                });
                whenFileDialog(c.target);
            } else {
                whenFileDialog(positions, [&c] { whenFileDialog(c.target); });
            }
            dlg->button(c.button)->click();
            // A count of exactly one is checked first, so the accesses to the first text below are
            // valid.
            ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'|').toStdString();
            EXPECT_TRUE(messages.texts[0].contains(c.target)) << messages.texts[0].toStdString();
            EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("nicht geschrieben")));
            EXPECT_FALSE(QFile::exists(c.target));
            EXPECT_EQ(dlg->localPoints(), before);
        }
        dlg->button(1559)->click();
    }));
}

// A position list that is there but cannot be read is not an empty list: no report of no positions is
// written and called done.
TEST_F(MeasuringPointEditorTest, APositionListThatCannotBeReadIsNamedAndGivesNoReport)
{
    sharedRuntime().ExpertMode = 1;
    const QString fifo = exportFolder() + QStringLiteral("Positionen-fifo.txt");
    // A named pipe exists like a file, but opening it for plain reading waits until somebody
    // writes. It therefore shows both that the source is refused and that the editor does not hang
    // on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString target = exportFolder() + QStringLiteral("bericht.txt");
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        MessageLog messages;
        // The target is offered as well, in case the editor asks for it, so the missing report is
        // due to the source and not to an unanswered question.
        whenFileDialog(fifo, [&target] { whenFileDialog(target); });
        dlg->button(1561)->click();
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'|').toStdString();
        // The message names the source here, unlike the tests with a target that cannot be
        // written.
        EXPECT_TRUE(messages.texts[0].contains(fifo)) << messages.texts[0].toStdString();
        EXPECT_FALSE(messages.texts[0].contains(QStringLiteral("Export beendet")));
        EXPECT_FALSE(QFile::exists(target));
        dlg->button(1559)->click();
    }));
    // Removed by name like a file, after the editor has closed.
    QFile::remove(fifo);
}

TEST_F(MeasuringPointEditorTest, ATableTheDiskCannotTakeIsNamedAndLeavesNoShortFile)
{
    const QString target = exportFolder() + QStringLiteral("voll.csv");
    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        // Set up before the limit takes hold, so the answering of messages is already running when
        // the export fails.
        MessageLog messages;
        whenModal<CExportFormatDlg>([](CExportFormatDlg* f) { f->tableButton()->click(); });
        whenFileDialog(target);
        {
            // The inner braces keep the limit to the export alone; the message is checked and the
            // editor closed after it has been lifted.
            FileSizeLimit full(8);
            dlg->button(1560)->click();
        }
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'|').toStdString();
        EXPECT_TRUE(messages.texts[0].contains(target)) << messages.texts[0].toStdString();
        // The failure comes while the data is being written, not when the file is opened, so a
        // partial table would be possible; a reader could take it for a complete one.
        EXPECT_FALSE(QFile::exists(target)) << "no cut table in its place";
        dlg->button(1559)->click();
    }));
}

// A full list must not make the import fail as a whole: with one place free, the first of three
// points is taken and the user is told about the others.
TEST_F(MeasuringPointEditorTest, AnImportIntoANearlyFullListTakesWhatFitsAndSaysTheRestIsLeftOut)
{
    // Room for one more point; the table offers three.
    QList<MeasuringPoint> many(MeasuringPointList::MaxPoints - 1,
                               namedPoint(QStringLiteral("P"), 50.0, 11.0));
    globalData().MeasuringPoints.replace(many);
    MeasuringPointTable::TableTexts texts;
    // The import reads 27 columns, so the table gets 27 headers, H0 to H26.
    for (int i = 0; i < 27; ++i)
        texts.Headers << QStringLiteral("H%1").arg(i);
    const QList<MeasuringPoint> offered = {namedPoint(QStringLiteral("Neu 1"), 50.1, 11.1),
                                           namedPoint(QStringLiteral("Neu 2"), 50.2, 11.2),
                                           namedPoint(QStringLiteral("Neu 3"), 50.3, 11.3)};
    const QString table = exportFolder() + QStringLiteral("drei.csv");
    ASSERT_TRUE(platform::writeFileAtomically(
        table, QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(MeasuringPointTable::Table(offered, texts))));

    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        whenModal<CPositionsImportDlg>([&](CPositionsImportDlg* imp) {
            ASSERT_TRUE(imp->takeSource(table));
            // Skips the header line, so the three points are what is offered.
            imp->stepFirstLine(1);
            imp->importButton()->click();
        });
        // Remains empty if no box comes up, which the comparison below then reports. The box is
        // recognised by its object name, so a change of its wording does not break the test.
        QString told;
        whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->objectName();
            box->accept();
        });
        dlg->button(1562)->click();
        EXPECT_EQ(told, QStringLiteral("pointListFull"));
        // MaxPoints - 1 points were there and one was added. Two more would break the upper limit
        // of the list.
        ASSERT_EQ(dlg->localPoints().size(), MeasuringPointList::MaxPoints);
        EXPECT_EQ(dlg->localPoints().back().Name, QStringLiteral("Neu 1")) << "the first that fits";
        dlg->button(1559)->click();
    }));
}

// Three sources that are no position list for different reasons: control bytes in the text, the
// wrong byte order and a size above the limit. Each must be refused with its name before a report
// comes into being.
TEST_F(MeasuringPointEditorTest, ADamagedPositionListIsRefusedByNameAndNoReportIsWritten)
{
    sharedRuntime().ExpertMode = 1;
    const QString folder = exportFolder();
    const QString binary = folder + QStringLiteral("bild.txt");
    // The length is given because the text holds a zero byte; without it the array would end after
    // "50.1" and look like harmless text. The count is 4 + 3 + 1 + 4 + 2 = 14.
    ASSERT_TRUE(platform::writeFileAtomically(binary, QByteArray("50.1\0\1\2 11.2\r\n", 14)));
    const QString bigEndian = folder + QStringLiteral("utf16be.txt");
    // An octal escape takes at most three digits, so \0005 is a zero byte followed by the
    // character 5. The six bytes are the big-endian mark and the text "50".
    ASSERT_TRUE(platform::writeFileAtomically(bigEndian, QByteArray("\xFE\xFF\0005\0000", 6)));
    const QString huge = folder + QStringLiteral("riesig.txt");
    {
        // One byte above the limit is enough to be refused. The file object closes at the end of
        // its block, before the editor is given the name.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MeasuringPointTable::MaxSourceBytes + 1)); // sparse: no disk is spent on it
    }

    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        for (const QString& source : {binary, bigEndian, huge}) {
            SCOPED_TRACE(source.toStdString());
            // A report of its own per source, so that no save dialog asks to overwrite an earlier one.
            const QString report = source + QStringLiteral(".bericht.txt");
            MessageLog messages;
            // The report name is captured by value, so the second answer does not depend on a
            // variable of this loop round.
            whenFileDialog(source, [report] { whenFileDialog(report); });
            dlg->button(1561)->click();
            ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'|').toStdString();
            EXPECT_TRUE(messages.texts[0].contains(source)) << messages.texts[0].toStdString();
            EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("keine lesbare Positionsliste")));
            EXPECT_FALSE(QFile::exists(report));
            EXPECT_EQ(dlg->localPoints().size(), 2);
        }
        dlg->button(1559)->click();
    }));
}

// With no end value drawing on the compaction value, the method list would be empty in the normal
// mode, so the editor gives up there; the expert mode lists the end values regardless and opens.
TEST_F(MeasuringPointEditorTest, WithoutAnEndValueOfTheCompactionValueOnlyTheExpertModeOpensTheEditor)
{
    GlobalDataBlock& g = globalData();
    for (AlternativeValue& v : g.AlternativeValues)
        if (v.Source == 1)
            v.Source = 0;
    const QString file = ProjectFilePath(g);
    for (const bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert mode" : "normal mode");
        sharedRuntime().ExpertMode = expert ? 1 : 0;
        // Gone, so that a save (which only OK brings) would show.
        ASSERT_TRUE(QFile::remove(file));
        // Stays at -1 if the editor was not answered, a value that no list count can have.
        int methods = -1;
        bool seen = false;
        // In the normal mode the editor may close before this answer finds it, so the timer is
        // kept in a QPointer and removed by hand below. Otherwise it could answer the editor of
        // the next round.
        QPointer<QTimer> watch = whenModal<CPositionsEingabeDlg>(
            [&methods](CPositionsEingabeDlg* dlg) {
                methods = dlg->methodList()->count();
                dlg->button(1559)->click();
            },
            &seen);
        program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
        // The QPointer is null if the timer has already deleted itself, and deleting null does
        // nothing.
        delete watch.data();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(QFile::exists(file)) << "the project was not saved";
        EXPECT_EQ(g.MeasuringPoints.size(), 2);
        if (expert) {
            EXPECT_TRUE(seen);
            EXPECT_EQ(methods, 10);
        }
        // Writes the file again, so that the next round has one to remove.
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
    }
    // The editor itself says that it closed for want of an end value.
    sharedRuntime().ExpertMode = 0;
    CPositionsEingabeDlg dlg(program.view(), program.view());
    // A way out should the editor stay open: without it exec() would wait for input that does not
    // come.
    QPointer<QTimer> rescue = whenModal<CPositionsEingabeDlg>([](CPositionsEingabeDlg* d) { d->reject(); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    delete rescue.data();
    // A closing by the rescue also returns Rejected, so the result of exec() proves little by
    // itself. This flag tells the editor's own withdrawal from the other one.
    EXPECT_TRUE(dlg.selfCancelled());
}

// The report is cut into the part of each point by its name line, so passes found in one part
// cannot be credited to the other.
TEST_F(MeasuringPointEditorTest, TheTextReportListsThePassesOverEachPointOnItsLayerOldestFirst)
{
    sharedRuntime().ExpertMode = 1;
    // MP1 lies on Planum: two passes there, one on Deckschicht between them; MP2, far from it, has none.
    ASSERT_NE(insertPass(50.98, 11.03, 1, QTime(8, 15, 30)), 0u);
    // Same place as the other two and between them in time, but on layer 2: it must neither be
    // listed nor use up a number, so the pass of 10:40:05 is number 2.
    ASSERT_NE(insertPass(50.98, 11.03, 2, QTime(9, 0, 0)), 0u);
    ASSERT_NE(insertPass(50.98, 11.03, 1, QTime(10, 40, 5)), 0u);
    const QString report = exportFolder() + QStringLiteral("bericht.txt");

    ASSERT_TRUE(runEditor([&](CPositionsEingabeDlg* dlg) {
        whenModal<CExportFormatDlg>([](CExportFormatDlg* f) { f->textButton()->click(); });
        whenFileDialog(report);
        MessageLog messages;
        dlg->button(1560)->click();
        // The whole list is compared, so a further message beside the closing one would also fail.
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Export beendet.")});
        dlg->button(1559)->click();
    }));

    const QString text = readUtf16(report);
    const qsizetype first = text.indexOf(QStringLiteral("\t\tBezeichnung:\tMP1\r\n"));
    const qsizetype second = text.indexOf(QStringLiteral("\t\tBezeichnung:\tMP2\r\n"));
    // An unreadable report gives an empty text and thus -1 here, which ends the test before the
    // parts are cut out.
    ASSERT_GE(first, 0) << text.toStdString();
    ASSERT_GT(second, first);
    const QString mp1 = text.mid(first, second - first);
    // Counts the passes first; the two texts below then tie number, date and time together in one
    // block, which also fixes the order.
    EXPECT_EQ(mp1.count(QStringLiteral("\t\t\tUeberfahrt Nr.")), 2) << mp1.toStdString();
    EXPECT_TRUE(mp1.contains(
        QStringLiteral("\t\t\tUeberfahrt Nr.1\r\n\t\t\tDatum 14.06.2024\r\n\t\t\tZeit 08:15:30\r\n")));
    EXPECT_TRUE(mp1.contains(
        QStringLiteral("\t\t\tUeberfahrt Nr.2\r\n\t\t\tDatum 14.06.2024\r\n\t\t\tZeit 10:40:05\r\n")));
    EXPECT_FALSE(mp1.contains(QStringLiteral("Zeit 09:00:00")));
    // Each pass carries the model's answer, or says that the model could not be called.
    EXPECT_EQ(mp1.count(QStringLiteral("Rückgabewert aus DLL:")) +
                  mp1.count(QStringLiteral("Aufruf der DLL-Funktion fehlgeschlagen!")),
              2);
    // MP2 is the last point, so its part reaches to the end of the report and must contain the
    // closing mark.
    const QString mp2 = text.mid(second);
    EXPECT_FALSE(mp2.contains(QStringLiteral("Ueberfahrt Nr.")));
    EXPECT_TRUE(mp2.endsWith(QStringLiteral("\t\t<Ende>\r\n")));
}

// Needs no program window: two window states are built by hand, and the look-up is asked for the
// centre both of them share.
TEST(MeasuringPointCaptureLookupTest, TheLastPassUnderThePlaceSkipsAWindowThatShowsAChart)
{
    constexpr double latitude = 50.75;
    constexpr double longitude = 9.5;
    // A window over the place whose cell there was last painted by record `record`.
    const auto window = [&](int type, POSITION record) {
        auto s = std::make_unique<GraphicWindowState>();
        s->RasterWidth = 40;
        s->RasterHeight = 30;
        // Has to match the size of the cell array, 40 * 30 = 1200, and the raster set above.
        s->CellCount = 40 * 30;
        s->Cells.assign(40 * 30, Cell{});
        WindowView view;
        view.ZoomValue = 500;
        view.CentreLatitude = latitude;
        view.CentreLongitude = longitude;
        view.Rotation = NorthUpRotation;
        // Derives the mapping between place and pixel from the view, so it must run before the
        // place is converted. Raster size and view are set by then.
        DeriveWindowView(*s, view, 3.78);
        const QPoint p = LatLonToPixel(*s, longitude, latitude);
        // The cell is found through the same conversion as any place on the map; the record goes
        // into its layer 0, and 0 as record leaves it without a pass.
        s->Cells[LayerIndex(*s, p.x(), p.y())].layer(0) = record;
        s->WindowType = type; // a chart keeps the cells of the map it showed before
        return s;
    };
    struct Case
    {
        const char* legend;
        int leftType;
        POSITION left;
        int rightType;
        POSITION right;
        // The record expected from the look-up; 0 means that neither window had one to give.
        POSITION found;
    };
    const Case cases[] = {
        {"both maps: the left one's", WindowTypes::Passes, 11, WindowTypes::Passes, 22, 11},
        {"no pass on the left: the right one's", WindowTypes::Passes, 0, WindowTypes::Passes, 22, 22},
        {"a section chart on the left", WindowTypes::SectionChart, 11, WindowTypes::Passes, 22, 22},
        {"a histogram on the left", WindowTypes::Histogram, 11, WindowTypes::Passes, 22, 22},
        {"a chart on the right", WindowTypes::Passes, 0, WindowTypes::SectionChart, 22, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const auto left = window(c.leftType, c.left);
        const auto right = window(c.rightType, c.right);
        // Left is asked before right, which the first case fixes: with 11 and 22 both available
        // the answer is 11. In the last case the left cell is empty and the right window is a
        // chart, so its 22 is ignored and 0 comes back.
        EXPECT_EQ(MeasuringPointCreation::LastMeasurementAt(*left, *right, latitude, longitude), c.found);
    }
}
