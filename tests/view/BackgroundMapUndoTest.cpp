// Leaving a background map's edit mode with No in the running program: the undo never writes the defaults
// over a description it could not read.
#include "../app/DialogTestSupport.h"

#include "planning/BackgroundMaps.h"
#include "planning/BitmapTestSupport.h"
#include "planning/MapGeoreference.h"
#include "platform/TextFiles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>

using namespace Cmd;

TEST(BackgroundMapUndoTest, LeavingAModeWithNoKeepsADescriptionThatCouldNotBeRead)
{
    dialogtest::ProgramWindow program;
    ASSERT_TRUE(program.started);
    const QString folder = program.home.file(QStringLiteral("Maps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/Plan");
    ASSERT_TRUE(
        bitmaptest::writeFile(base + QStringLiteral(".hlk"),
                              bitmaptest::makeBmp(40, 30, 24, {}, [](int, int) { return 0x336699u; })));
    // Far too large to be taken in as a description: what it holds is not known.
    QByteArray text = FormatMapHeader(bitmaptest::geoAtCentre(2.0));
    text.append(QByteArray(static_cast<qsizetype>(platform::MaxSettingsFileBytes), ' '));
    ASSERT_TRUE(bitmaptest::writeFile(base + QStringLiteral(".hdr"), text));
    CDorvView* view = program.view();
    view->Maps->replaceList({base});

    view->OnCommand(ID_BITMAP_VERSCHIEBEN);
    ASSERT_EQ(view->MapMoveMode, 1);
    bool asked = false;
    dialogtest::whenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::No)->click(); }, &asked);
    view->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_TRUE(asked);
    EXPECT_EQ(view->MapMoveMode, 0);
    EXPECT_TRUE(bitmaptest::readFile(base + QStringLiteral(".hdr")) == text)
        << "the undo wrote the defaults over the description";
}
