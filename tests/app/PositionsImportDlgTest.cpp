// The point import dialog's preview of a source table.
#include "app/dialogs/PositionsImportDlg.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

TEST(PositionsImportDlgTest, ALongFieldOrPathIsClippedInItsLabelAndKeepsTheDialogsSize)
{
    // A first line of megabytes (a file without line ends) and a long folder name: the dialog keeps the
    // size it had, so its buttons stay on the screen, and the preview shows the field's start.
    TempHome home;
    const QString folder = home.file(QString(200, QLatin1Char('f')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Punkte.txt");
    const QByteArray field(4 * 1024 * 1024, 'x');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name\t" + field + "\tEnde\r\nP1\t1\t2\r\n");
    file.close();

    CPositionsImportDlg dlg;
    dlg.show();
    const auto width = [&dlg] { return std::max(dlg.sizeHint().width(), dlg.minimumSizeHint().width()); };
    const int before = width();
    ASSERT_TRUE(dlg.takeSource(path));
    EXPECT_EQ(width(), before);
    EXPECT_EQ(dlg.columnText(0)->text(), QStringLiteral("Name"));
    const QString shown = dlg.columnText(1)->text();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(QString::fromLatin1(field).startsWith(shown));
    EXPECT_EQ(dlg.columnText(2)->text(), QStringLiteral("Ende"));
    dlg.reject();
}

TEST(PositionsImportDlgTest, TheFourColumnsStandSideBySideAtEvenStepsBetweenTheColumnButtons)
{
    CPositionsImportDlg dlg;
    dlg.show();
    QCoreApplication::processEvents();
    const QWidget* down = dlg.findChild<QWidget*>(QStringLiteral("columnDown"));
    const QWidget* up = dlg.findChild<QWidget*>(QStringLiteral("columnUp"));
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    // No empty grid column between two of them: each column's text and list start where the step
    // from the one before puts them.
    const int step = dlg.columnList(1)->x() - dlg.columnList(0)->x();
    EXPECT_GE(step, dlg.columnList(0)->width());
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(dlg.columnList(k)->x() - dlg.columnList(k - 1)->x(), step, 1);
        EXPECT_EQ(dlg.columnText(k)->x(), dlg.columnList(k)->x());
        EXPECT_LE(dlg.columnList(k)->x() - dlg.columnList(k - 1)->geometry().right(), step / 4)
            << "a gap as wide as a column between two columns";
    }
    EXPECT_GE(dlg.columnList(0)->x(), down->geometry().right()) << "column 1 starts right of \"<\"";
    EXPECT_LE(dlg.columnList(3)->geometry().right(), up->x()) << "column 4 ends left of \">\"";
    dlg.reject();
}
