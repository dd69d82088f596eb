// The basic settings dialog as command 32830 opens it in the running program.
#include "app/dialogs/GrundEinstellungenDlg.h"

#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "project/AppendFile.h"
#include "project/ProjectFile.h"
#include "project/ProjectFixtures.h"
#include "project/ProjectLoader.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using dialogtest::keepScreenshot;
using dialogtest::whenModal;

namespace {

// Each test works on a started program with an opened job site and reaches the dialog through the
// view's command handler. The dialog is modal, so a test hands its callback to `whenModal` first
// and only then calls `open()`. Typing, clicking and checks of widgets belong in the callback;
// checks of what was stored follow `open()`, when the dialog has closed.
class GrundEinstellungenDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.openSite());
        GlobalDataBlock& g = globalData();
        // The defaults go in before the tile size, as they could otherwise replace the 300. They
        // also give the path difference of 250 mm that the first test expects.
        g.SettingSlots.applyProjectDefaults();
        g.SettingSlots.setInt(ProjectSettings::IcTileSize, 300);
        g.UnitTexts.MediumLength = QStringLiteral("m");
        program.view()->UpdateCommandStates();
    }
    void open() { program.view()->OnCommand(Cmd::ID_PROJEKT_GRUNDEINSTELLUNGEN); }
    // Selecting the old text makes the keystrokes replace it; without that, 0.75 would be typed
    // into the 0.25 already there.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    /** Opens the dialog, lets `enter` type into it, switches to an asphalt project and presses OK: true when
     * the number message was told and the dialog stayed open for another value (then it is cancelled). */
    bool refusedOnOk(const std::function<void(CGrundEinstellungenDlg*)>& enter)
    {
        // Both flags start false, so a dialog that never opens fails the expectations below too.
        bool told = false;
        bool stayed = false;
        whenModal<CGrundEinstellungenDlg>([&](CGrundEinstellungenDlg* d) {
            enter(d);
            // A second, valid change beside the bad number. Callers check afterwards that the
            // project type is still 0, which shows that one refused field keeps the others from
            // being stored as well.
            d->asphaltRadio()->click();
            // The answer to the message has to be prepared before the click, because the message
            // comes up while OK is being handled.
            dialogtest::whenNumberMessage(&told);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            stayed = d->isVisible();
            // OK has left the modal dialog open, so it must be cancelled here or `open()` would
            // not return.
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        open();
        EXPECT_TRUE(told);
        EXPECT_TRUE(stayed) << "the dialog stays open for another value";
        return told && stayed;
    }

    // googletest builds a new fixture object for each test, so no two tests share a program
    // window.
    dialogtest::ProgramWindow program;
};

} // namespace

// Three passes through the dialog on the same project, each building on the one before: Cancel, OK
// with changes, then OK back to local-time mode 0. The order matters, since the check that no
// project file exists only works before the first OK writes it.
TEST_F(GrundEinstellungenDlgTest, CancelChangesNothingAndOkStoresSavesAndReadsBack)
{
    GlobalDataBlock& g = globalData();
    whenModal<CGrundEinstellungenDlg>([](CGrundEinstellungenDlg* d) {
        // The field shows metres while the setting holds millimetres: 250 / 1000 = 0.25.
        EXPECT_EQ(d->pathDifferenceEdit()->text(), QStringLiteral("0.25"));
        type(d->pathDifferenceEdit(), QStringLiteral("0.75"));
        d->asphaltRadio()->click();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    open();
    EXPECT_EQ(g.SettingSlots.floatAt(ProjectSettings::MinPathDifference), 250.0f);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 0);
    EXPECT_FALSE(QFileInfo::exists(ProjectFilePath(g)));

    // If the callback never ran, its expectations would be skipped without a failure; `seen` turns
    // that case into one.
    bool seen = false;
    whenModal<CGrundEinstellungenDlg>(
        [](CGrundEinstellungenDlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Grundeinstellungen"));
            EXPECT_TRUE(d->earthworkRadio()->isChecked());
            EXPECT_EQ(d->pathUnitLabel()->text(), QStringLiteral("m"));
            EXPECT_FALSE(d->icGroup()->isVisible()) << "expert mode only";
            EXPECT_FALSE(d->jumpGroup()->isVisible());
            EXPECT_TRUE(d->localTimeRadio(0)->isChecked());
            EXPECT_FALSE(d->hoursEdit()->isEnabled());
            keepScreenshot(*d, QStringLiteral("GrundEinstellungenDlg"));
            type(d->pathDifferenceEdit(), QStringLiteral("0.3"));
            d->asphaltRadio()->click();
            d->halveCheck()->click();
            d->vibrationCheck()->click();
            d->commentEdit()->setPlainText(QStringLiteral("Neue Decke"));
            // Mode 2 has to be chosen before the hours are typed: the field is disabled in mode 0,
            // and a disabled widget ignores key events.
            d->localTimeRadio(2)->click();
            EXPECT_TRUE(d->hoursEdit()->isEnabled());
            type(d->hoursEdit(), QStringLiteral("2"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        },
        &seen);
    open();
    ASSERT_TRUE(seen);
    // A reference, not a copy, so the last check of this test sees what the third pass stored.
    const ProjectSettings& s = g.SettingSlots;
    // The typed 0.3 m is kept as 0.3 * 1000 = 300 mm.
    EXPECT_EQ(s.floatAt(ProjectSettings::MinPathDifference), 300.0f);
    EXPECT_EQ(s.intAt(ProjectSettings::AsphaltProject), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::HalvePassCount), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::VibrationOnly), 1);
    EXPECT_EQ(g.ProjectComment, QStringLiteral("Neue Decke"));
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 300) << "hidden values are kept";
    EXPECT_EQ(s.intAt(ProjectSettings::LocalTimeMode), 2);
    // The offset is a fraction of a day, so 2 hours become 2 / 24, about 0.0833.
    EXPECT_DOUBLE_EQ(s.doubleAt(ProjectSettings::LocalTimeOffset), 2.0 / 24.0) << "read back from the file";
    EXPECT_TRUE(QFileInfo::exists(ProjectFilePath(g)));
    EXPECT_TRUE(readAll(g.SiteFolder + QStringLiteral("/Settings/LocalTime.txt")).contains('2'));

    // Mode 0 again: the hours edit is disabled and the offset is 0.
    whenModal<CGrundEinstellungenDlg>([](CGrundEinstellungenDlg* d) {
        EXPECT_TRUE(d->localTimeRadio(2)->isChecked());
        d->localTimeRadio(0)->click();
        EXPECT_FALSE(d->hoursEdit()->isEnabled());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    EXPECT_EQ(s.doubleAt(ProjectSettings::LocalTimeOffset), 0.0);
}

TEST_F(GrundEinstellungenDlgTest, UsLengthsAndTheExpertFields)
{
    GlobalDataBlock& g = globalData();
    // The flag decides how typed lengths are converted, while the unit's text is set separately.
    // Both are needed here, as the test looks at the label and at the stored numbers.
    g.UnitFlags.Length = 1;
    g.UnitTexts.MediumLength = QStringLiteral("ft");
    sharedRuntime().ExpertMode = 1;
    whenModal<CGrundEinstellungenDlg>([](CGrundEinstellungenDlg* d) {
        EXPECT_EQ(d->pathUnitLabel()->text(), QStringLiteral("ft"));
        EXPECT_TRUE(d->icGroup()->isVisible());
        EXPECT_TRUE(d->jumpGroup()->isVisible());
        type(d->pathDifferenceEdit(), QStringLiteral("1"));
        type(d->tileSizeEdit(), QStringLiteral("1"));
        d->jumpColourCheck()->click();
        d->marshallCheck()->click();
        keepScreenshot(*d, QStringLiteral("GrundEinstellungenDlg-Expert"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    const ProjectSettings& s = g.SettingSlots;
    // One foot is 304.8 mm. The path difference is a float and keeps the fraction; the tile size
    // is an integer, so the same input is rounded to 305.
    EXPECT_FLOAT_EQ(s.floatAt(ProjectSettings::MinPathDifference), 304.8f);
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 305);
    EXPECT_EQ(s.intAt(ProjectSettings::JumpModeColourOn), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::MarshallEnabled), 1);

    bool told = false;
    whenModal<CGrundEinstellungenDlg>([&told](CGrundEinstellungenDlg* d) {
        type(d->tileSizeEdit(), QStringLiteral("0"));
        // A decimal comma does not count as a number here. The message comes, the dialog stays
        // open with the tile size of 0 still typed, and the second OK takes both fields: 1.5 ft *
        // 304.8 = 457.2 mm.
        type(d->pathDifferenceEdit(), QStringLiteral("1,5"));
        dialogtest::whenNumberMessage(&told);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "stays open on a text that is no number";
        type(d->pathDifferenceEdit(), QStringLiteral("1.5"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    EXPECT_TRUE(told);
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 1) << "a tile of 0 is stored as 1 mm";
    EXPECT_FLOAT_EQ(s.floatAt(ProjectSettings::MinPathDifference), 457.2f);
}

TEST_F(GrundEinstellungenDlgTest, ASectionOpenForRecordingIsNotRewrittenAndTheUserIsTold)
{
    GlobalDataBlock& g = globalData();
    // The project is saved first because the file is opened below with `MustExist`, and because
    // its bytes are needed to compare with afterwards.
    ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
    const QByteArray before = readAll(ProjectFilePath(g));
    // Holding the project file open through the program's shared `openProjectFile()` is what makes
    // the section count as being recorded.
    ASSERT_TRUE(openProjectFile().open(ProjectFilePath(g), AppendFile::OpenMode::MustExist));
    QString told;
    whenModal<CGrundEinstellungenDlg>([&told](CGrundEinstellungenDlg* d) {
        d->asphaltRadio()->click();
        // The box appears during the click on OK, while the settings dialog is still running, so
        // its callback is set up from inside the dialog's own.
        whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    // The file object is shared by the whole program, so leaving it open would make the section
    // look recorded beyond this test.
    openProjectFile().close();
    EXPECT_TRUE(told.contains(QStringLiteral("wird gerade aufgezeichnet"))) << told.toStdString();
    EXPECT_TRUE(told.contains(ProjectFilePath(g)));
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 1) << "the change stays in memory";
    EXPECT_EQ(readAll(ProjectFilePath(g)), before);
}

TEST_F(GrundEinstellungenDlgTest, ChoicesTheJobSitesSettingsCannotTakeStayInMemoryAndTheUserIsTold)
{
    // A folder where the left window's file belongs: that file cannot be written, and reading the settings
    // back would give the project type and switches of the files as they were.
    GlobalDataBlock& g = globalData();
    const QString blocked = g.SiteFolder + QStringLiteral("/Settings/WindowLeft.txt");
    // `mkpath` fails when a plain file already has that name, so such a file is removed first.
    QFile::remove(blocked);
    ASSERT_TRUE(QDir().mkpath(blocked));
    QString told;
    whenModal<CGrundEinstellungenDlg>([&told](CGrundEinstellungenDlg* d) {
        d->asphaltRadio()->click();
        d->vibrationCheck()->click();
        d->halveCheck()->click();
        d->localTimeRadio(2)->click();
        type(d->hoursEdit(), QStringLiteral("3"));
        whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    QDir(blocked).removeRecursively();
    EXPECT_TRUE(told.contains(QStringLiteral("nicht geschrieben"))) << told.toStdString();
    const ProjectSettings& s = g.SettingSlots;
    EXPECT_EQ(s.intAt(ProjectSettings::AsphaltProject), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::VibrationOnly), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::HalvePassCount), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::LocalTimeMode), 2);
    // The offset follows the typed hours although one settings file failed: 3 / 24 = 0.125.
    EXPECT_DOUBLE_EQ(s.doubleAt(ProjectSettings::LocalTimeOffset), 3.0 / 24.0);
    EXPECT_TRUE(readAll(g.SiteFolder + QStringLiteral("/Settings/LocalTime.txt")).contains('3'))
        << "the files that can be written are";
}

TEST_F(GrundEinstellungenDlgTest, APathDifferenceBeyondWhatTheProjectHoldsIsRefusedAndNothingChanges)
{
    // The project keeps the distance in millimetres as a single-precision number: a length that does not
    // fit once converted is refused, not stored as infinity (which would store no record at all).
    struct Case
    {
        bool us;
        const char* typed;
    };
    // A float ends near 3.4028e38. In millimetres the cases are 1e43, -1e39, 3.048e39 and
    // -6.096e38, all beyond it. The last three would fit a float as typed, so only a check after
    // the conversion catches them.
    const Case cases[] = {{false, "1e40"}, {false, "-1e36"}, {true, "1e37"}, {true, "-2e36"}};
    GlobalDataBlock& g = globalData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g.UnitFlags.Length = c.us ? 1 : 0;
        // Set anew for every case, so that a value stored by one case cannot be taken for the
        // result of the next.
        g.SettingSlots.setFloat(ProjectSettings::MinPathDifference, 250.0f);
        refusedOnOk(
            [&](CGrundEinstellungenDlg* d) { type(d->pathDifferenceEdit(), QString::fromLatin1(c.typed)); });
        EXPECT_EQ(g.SettingSlots.floatAt(ProjectSettings::MinPathDifference), 250.0f);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 0);
    }

    // The largest lengths that fit are still taken.
    g.UnitFlags.Length = 1;
    whenModal<CGrundEinstellungenDlg>([](CGrundEinstellungenDlg* d) {
        // 1e35 ft * 304.8 = 3.048e37 mm, about a tenth of the float limit.
        type(d->pathDifferenceEdit(), QStringLiteral("1e35"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    EXPECT_FLOAT_EQ(g.SettingSlots.floatAt(ProjectSettings::MinPathDifference), 3.048e37f);
    g.UnitFlags.Length = 0;

    // The largest value the project holds, shown in 15 digits (a little above it), is taken unchanged.
    g.SettingSlots.setFloat(ProjectSettings::MinPathDifference, std::numeric_limits<float>::max());
    QString shown;
    bool told = false;
    whenModal<CGrundEinstellungenDlg>([&](CGrundEinstellungenDlg* d) {
        shown = d->pathDifferenceEdit()->text();
        // The `QPointer` turns null if the timer has already been deleted, and deleting null does
        // nothing, so the clean-up below works whether or not the message came.
        const QPointer<QTimer> message = dialogtest::whenNumberMessage(&told);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        delete message.data(); // no message came: it must not answer a later one
        // Reached with the dialog still open only when OK refused the value; cancelling lets
        // `open()` return, so the test fails instead of hanging.
        if (d->isVisible())
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    open();
    EXPECT_FALSE(told) << "refused as no number";
    EXPECT_EQ(shown, QStringLiteral("3.40282346638529E+35")); // in metres
    EXPECT_EQ(g.SettingSlots.floatAt(ProjectSettings::MinPathDifference), std::numeric_limits<float>::max());
}

TEST_F(GrundEinstellungenDlgTest, HoursTheLocalTimeFileCannotKeepAreRefusedAndNothingChanges)
{
    // The job site's local-time file reads hours beyond its range as 0: such hours, once stored, would come
    // back from the read-back as no offset at all.
    GlobalDataBlock& g = globalData();
    // The range ends at 1000 hours either way: the first two values lie just outside it, one on
    // each side, and the third far beyond.
    for (const char* typed : {"1000.5", "-1001", "1e9"}) {
        SCOPED_TRACE(typed);
        // `refusedOnOk` checks only the message and the open dialog. Starting each round from 0
        // lets the two checks after it show that neither the mode nor the project type was stored.
        g.SettingSlots.setInt(ProjectSettings::LocalTimeMode, 0);
        g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 0);
        refusedOnOk([&](CGrundEinstellungenDlg* d) {
            d->localTimeRadio(2)->click();
            type(d->hoursEdit(), QString::fromLatin1(typed));
        });
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::LocalTimeMode), 0);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 0);
    }

    // The largest offsets the file keeps are taken and come back from it.
    for (const double hours : {1000.0, -1000.0, -7.5}) {
        SCOPED_TRACE(hours);
        whenModal<CGrundEinstellungenDlg>([hours](CGrundEinstellungenDlg* d) {
            d->localTimeRadio(2)->click();
            type(d->hoursEdit(), QString::number(hours));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        open();
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::LocalTimeMode), 2);
        EXPECT_EQ(g.SettingSlots.doubleAt(ProjectSettings::LocalTimeHours), hours);
        EXPECT_DOUBLE_EQ(g.SettingSlots.doubleAt(ProjectSettings::LocalTimeOffset), hours / 24.0);
    }
}

TEST_F(GrundEinstellungenDlgTest, TheCommentTakesAtMostTheCharactersTheProjectFileKeeps)
{
    // The limit is asked from the program, so the test follows it if the project file's room for
    // comments changes.
    const int limit = MaxProjectCommentLength();
    GlobalDataBlock& g = globalData();
    QString shown;
    whenModal<CGrundEinstellungenDlg>([&](CGrundEinstellungenDlg* d) {
        QPlainTextEdit* comment = d->commentEdit();
        comment->setFocus();
        comment->selectAll();
        // Inserting at the selection acts like a paste by the user, and the text must be cut to
        // the limit at once, before OK: `limit` + 100 characters go in and `limit` remain.
        comment->insertPlainText(QString(limit + 100, QLatin1Char('k'))); // a paste too long
        shown = comment->toPlainText();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    open();
    EXPECT_EQ(shown, QString(limit, QLatin1Char('k')));
    EXPECT_EQ(g.ProjectComment, shown);

    // A fresh block holds nothing of the running program, so the comment found in it can only come
    // from the file.
    auto back = std::make_unique<GlobalDataBlock>();
    const ProjectCommandHooks none;
    ASSERT_TRUE(LoadProjectFile(*back, {g.SiteFolder, g.SectionName}, LoadTarget::Temporary, none).loaded());
    EXPECT_EQ(back->ProjectComment, g.ProjectComment) << "the file keeps the comment the dialog showed";
}
