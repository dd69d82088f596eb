// The point import dialog's preview of a source table.
#include "app/dialogs/PositionsImportDlg.h"

#include "support/TempHome.h"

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
