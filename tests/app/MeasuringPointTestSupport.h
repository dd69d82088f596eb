#pragma once

// The measuring-point tests' job site: German texts, layers "Planum" (current) and "Deckschicht", two
// machines with drum 4711F current, and the default end values.
#include "DialogTestSupport.h"
#include "ShellTestSupport.h"

#include "core/GlobalDataBlock.h"

namespace mptest {

/** Fills the project of `program` with the site; the caller adds its points and saves. */
inline void fillSite(dialogtest::ProgramWindow& program)
{
    shelltest::FillGermanTexts();
    GlobalDataBlock& g = globalData();
    g.SiteFolder = program.home.file(QStringLiteral("Baustelle"));
    g.SectionName = QStringLiteral("Abschnitt-01");
    g.LayerCount = 3;
    g.Layers[1].Name = QStringLiteral("Planum");
    g.Layers[2].Name = QStringLiteral("Deckschicht");
    g.MachineCount = 2;
    g.Machines[1].DrumName = QStringLiteral("4711F");
    g.Machines[1].VehicleType = QStringLiteral("HD+ 110");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    g.SettingSlots.setInt(ProjectSettings::CurrentMachine, 1);
    g.AlternativeValues = DefaultAlternativeValues();
}

} // namespace mptest
