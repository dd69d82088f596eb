#pragma once

// A section the program reopens by itself and records into: what a restart by the watchdog finds after a run
// that was recording.
#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/ProjectKey.h"
#include "project/ProjectOpening.h"

#include <QString>

#include <cstdint>

namespace viewtest {

struct ResumedSection
{
    QString File;        //!< the section's project file; empty when it could not be saved
    QString Information; //!< its project information file
};

/** Saves section "Abschnitt-01" of job site "Baustelle" in the data folders, with no records, and writes the
 * profile of a run that was recording into it. The global block is left naming that section. */
inline ResumedSection makeSectionToResume()
{
    SetupDataFolders({});
    const QString site = ReadProjectFolder() + QStringLiteral("Baustelle");
    GlobalDataBlock& g = globalData();
    ResetProjectDefaults(g, projectCommandHooks());
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    EnsureDataTree(site);
    if (SaveProject(g) != ProjectWriteResult::Written)
        return {};
    const QString settings = QStringLiteral("Settings");
    platform::Profile::writeString(settings, QStringLiteral("Last project"), QStringLiteral("Baustelle"));
    platform::Profile::writeString(settings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-01"));
    platform::Profile::writeString(settings, QStringLiteral("Last save mode"), QStringLiteral("1"));
    return {ProjectFilePath(g), ProjectInfoPath(g)};
}

/** The records a project file holds, or -1 when it does not read. */
inline int64_t storedRecords(const QString& path)
{
    ProjectFileCodec::Content content;
    return ReadProjectFile(path, content) ? content.RecordCount : -1;
}

} // namespace viewtest
