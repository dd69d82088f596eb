/*
 * Runs the units command on a view of its own against a project file on disk. The global block
 * must name an existing section first, because the choice is stored there. Each result is checked
 * twice: storedChoice() loads the file again, and the global block shows the texts the program
 * uses.
 */
#include "project/ProjectCommandFixtures.h"

#include "app/DorvView.h"
#include "app/dialogs/EinheitenDlg.h"
#include "project/ProjectLoader.h"
#include "DialogTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace projecttest;
using dialogtest::whenModal;

namespace {

using UnitsCommandTest = ProjectCommandTest;

/** The unit choice that the section's project file holds. */
std::array<int, 4> storedChoice(const QString& site, const QString& section)
{
    // A fresh block makes sure that the values come from the file and not from the open section.
    auto block = std::make_unique<GlobalDataBlock>();
    block->SiteFolder = site;
    block->SectionName = section;
    EXPECT_TRUE(LoadProject(*block, true, projectCommandHooks()));
    std::array<int, 4> choice{};
    // The four choices lie in consecutive slots starting at UnitChoice.
    for (int q = 0; q < 4; ++q)
        choice[static_cast<std::size_t>(q)] = block->SettingSlots.intAt(ProjectSettings::UnitChoice + q);
    return choice;
}

} // namespace

TEST_F(UnitsCommandTest, OkWritesTheChoiceIntoTheProjectFileAndTheUnitTextsFollowAtOnce)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("S"), {});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("S");
    CDorvView view(nullptr, nullptr);
    // Fills the texts for the stored choice, so there is a metric state to compare with later.
    view.Hooks.SetEinheitenTexte();
    EXPECT_EQ(g.UnitTexts.MediumLength, QStringLiteral("m"));

    // Cancel leaves the file and the texts alone.
    whenModal<CEinheitenDlg>([](CEinheitenDlg* d) {
        d->list(0)->setCurrentIndex(1);
        d->reject();
    });
    view.OnOptionenEinheiten();
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::UnitChoice), 0);
    EXPECT_EQ(storedChoice(site, QStringLiteral("S")), (std::array<int, 4>{0, 0, 0, 0}));

    whenModal<CEinheitenDlg>([](CEinheitenDlg* d) {
        d->list(0)->setCurrentIndex(1);
        d->list(1)->setCurrentIndex(1);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    view.OnOptionenEinheiten();
    // Only lists 0 and 1 were changed, so the other two choices stay 0 and the temperature remains
    // in °C.
    EXPECT_EQ(storedChoice(site, QStringLiteral("S")), (std::array<int, 4>{1, 1, 0, 0}));
    EXPECT_EQ(g.UnitFlags.Length, 1);
    EXPECT_EQ(g.UnitTexts.LargeLength, QStringLiteral("mile"));
    EXPECT_EQ(g.UnitTexts.MediumLength, QStringLiteral("ft"));
    EXPECT_EQ(g.UnitTexts.SmallLength, QStringLiteral("in"));
    EXPECT_EQ(g.UnitTexts.Speed, QStringLiteral("mph"));
    EXPECT_EQ(g.UnitTexts.Temperature, QStringLiteral("°C"));
}
