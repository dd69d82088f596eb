#pragma once

// Shared steps of the fault campaign: a job site with one section as a
// roller PC has it, a look at a section's file from outside the program,
// and the program and the meter simulator as processes of their own.
#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "project/AppendFile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/ProjectOpening.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include <sys/prctl.h>

namespace faulttest {

/** The program's folder (Dorv, the run-time libraries and the meter simulator). */
inline QString binFolder()
{
    return qEnvironmentVariable("DORV_TEST_BIN");
}

/** A job site "Baustelle" with the section "Abschnitt-01" written to disk, as the program's last project.
 *  Returns the section's file. */
inline QString makeLastSection(GlobalDataBlock& g, bool recording)
{
    SetupDataFolders({});
    const QString site = ReadProjectFolder() + QStringLiteral("Baustelle");
    ResetProjectDefaults(g, projectCommandHooks());
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    EnsureDataTree(site);
    EXPECT_EQ(SaveProject(g), ProjectWriteResult::Written);
    const QString settings = QStringLiteral("Settings");
    platform::Profile::writeString(settings, QStringLiteral("Last project"), QStringLiteral("Baustelle"));
    platform::Profile::writeString(settings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-01"));
    platform::Profile::writeString(settings, QStringLiteral("Last save mode"),
                                   recording ? QStringLiteral("1") : QStringLiteral("0"));
    return ProjectFilePath(g);
}

/** One measurement record as a key: its time and position (the two drums drive apart). */
using RecordKey = std::tuple<int64_t, uint64_t, uint64_t>;

inline RecordKey keyOf(const MeasurementRecord& r)
{
    uint64_t lat = 0;
    uint64_t lon = 0;
    std::memcpy(&lat, &r.Latitude, sizeof lat);
    std::memcpy(&lon, &r.Longitude, sizeof lon);
    return {int64_t(r.Time), lat, lon};
}

/** What a section's file holds when read as the program reads it. */
struct SectionOnDisk
{
    bool readable = false;
    int kind = 0;                   //!< ProbeFileKind: 2 for a project file
    std::vector<RecordKey> records; //!< in file order
    std::set<RecordKey> distinct;
    int64_t completeBytes = 0;
    int64_t fileBytes = 0;
};

inline SectionOnDisk readSection(const QString& path)
{
    SectionOnDisk s;
    s.kind = ProbeFileKind(path);
    ProjectFileCodec::Content content;
    s.readable = ReadProjectFile(path, content);
    for (const MeasurementRecord& r : content.Records) {
        s.records.push_back(keyOf(r));
        s.distinct.insert(keyOf(r));
    }
    s.completeBytes = CompleteRecordBytes(path);
    s.fileBytes = QFileInfo(path).size();
    return s;
}

/** Waits until `done` holds, polling every `stepMs`, at most `ms`; true when it held. */
inline bool waitUntil(const std::function<bool()>& done, int ms, int stepMs = 10)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return true;
}

/** A child process ends with the test program, even when that is killed (a time-out). */
inline void endWithTheTest(QProcess& p)
{
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace faulttest
