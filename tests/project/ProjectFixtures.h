/*
 * Supplies the project tests with predictable data and small file helpers. A record is computed
 * from a single number, and the sample data block fills its record list through that same
 * function, so a test that knows the numbers can rebuild the expected records. The file helpers
 * report failure through their return values instead of raising test failures. The folder listing
 * turns a whole tree into one list that can be compared before and after an operation.
 */
#pragma once

#include "core/GlobalDataBlock.h"
#include "project/ProjectFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

/** \brief A measurement record whose fields all derive from one number, so any record can be checked. */
inline MeasurementRecord numberedRecord(int64_t n)
{
    MeasurementRecord r{};
    r.Time = 20240501120000LL + n;
    r.Latitude = 50.0 + static_cast<double>(n) * 1e-7;
    r.Longitude = 8.0 - static_cast<double>(n) * 1e-7;
    r.Altitude = static_cast<float>(n % 1000);
    r.DatenStatus = static_cast<uint16_t>(n & 0x1FFF);
    /* For n from 0 up, the remainders stay within the entries that sampleProject fills: 0 to 2 for
       its three machine slots, and 1 or 2 for Schicht. For example, n = 4 gives Maschine 1,
       Bodenart 4 and Schicht 1. */
    r.Maschine = static_cast<uint8_t>(n % 3);
    r.Bodenart = static_cast<uint8_t>(n % 7);
    r.Schicht = static_cast<uint8_t>(1 + n % 2);
    r.Geschwindigkeit = static_cast<int16_t>(n % 300);
    r.ZSW = static_cast<int16_t>(n % 2000);
    r.RMV = static_cast<int16_t>(-(n % 50));
    r.Frequenz = 301;
    r.Amplitude = 85;
    r.Temperatur = 1450;
    r.Bandagenbreite = 2130;
    r.Texturtiefe = 1;
    r.Texturtaldurchmesser = 2;
    r.AkustischeDaempfung = 3;
    r.AkustischeFrequenz = 4;
    /* The cast keeps the low 32 bits of a 64-bit product. The multiplier is odd, so no two numbers
       in the positive int range share a value; n = 2 gives 5308871522 - 4294967296 = 1013904226. */
    r.QlmStatus = static_cast<uint32_t>(n * 2654435761u);
    return r;
}

/** \brief A data block with two machines, three layers, palettes, measuring points and `records` records. */
inline std::unique_ptr<GlobalDataBlock> sampleProject(int records = 5)
{
    auto d = std::make_unique<GlobalDataBlock>();
    d->ProjectComment = QStringLiteral("Kommentar ä");
    d->ProjectVersion = QStringLiteral("1.7");
    /* The empty string between two filled ones shows whether a line without text keeps its place. */
    d->PrintFooterLines = {QStringLiteral("Fuß 1"), QString(), QStringLiteral("Fuß 3")};
    d->AlternativeValues = DefaultAlternativeValues();
    d->AlternativeValues[9].Name = QStringLiteral("X");
    d->AlternativeValues[9].ChangeFrom = 1.5f;
    /* The count includes slot 0, so the two named drums sit at 1 and 2. The layers below are
       counted the same way, with "default" in slot 0. */
    d->MachineCount = 3;
    d->Machines[0].DrumName = QStringLiteral("unbekannt");
    d->Machines[1] = {12000, 1500, 0, 0, QStringLiteral("ARX 90"), QStringLiteral("H1234F")};
    d->Machines[2] = {12500, 1500, 1000, 0, QString(), QStringLiteral("H1234R")};
    d->LayerCount = 3;
    d->Layers[0].Name = QStringLiteral("default");
    d->Layers[1].Name = QStringLiteral("Schicht 1");
    d->Layers[1].SoilType = QStringLiteral("Kies");
    d->Layers[2].Name = QStringLiteral("Deckschicht");
    d->Layers[2].CalibrationTitle = QStringLiteral("Deckschicht_a");
    d->Layers[2].Slope[3] = 2.5;
    d->Layers[2].Offset[3] = -4.25;
    d->Layers[2].Calibrated[3] = 1;
    d->Layers[2].CalibrationDirection = 2;
    for (int i = 0; i < 20; ++i) {
        LegendPalette& p = d->LegendPalettes[static_cast<std::size_t>(i)];
        p.WindowType = i;
        p.MinValue = static_cast<float>(i);
        p.MaxValue = static_cast<float>(i + 16);
        p.ReferenceValue = static_cast<float>(i) / 2.0f;
        for (int c = 0; c < 18; ++c) {
            /* The value is different for every pair of palette and colour: c = 2 in palette 5
               gives 0x020202 + 5 = 0x020207. The low byte reaches at most 17 + 19 = 36, so nothing
               carries into the next one. */
            p.BackColor[c] = static_cast<uint32_t>(0x010101 * c + i);
            p.TextColor[c] = static_cast<uint32_t>(0xFFFFFF - c);
        }
    }
    MeasuringPoint mp;
    mp.Name = QStringLiteral("MP1");
    mp.Comment = QStringLiteral("am Rand");
    mp.CalibrationPoint = 1;
    mp.Latitude = 50.1;
    mp.Longitude = 8.2;
    mp.Altitude = 101.5;
    mp.BackColour = 0xFFFFFF;
    mp.DisplayMode = 2;
    mp.ReferenceValues[0] = 45.0;
    mp.Machine = 1;
    mp.Time = 45000.5;
    mp.RollerValues[12] = 2;
    d->MeasuringPoints.append(mp);
    /* The object is reused, so the second point differs from the first only in its name and its
       empty comment. */
    mp.Name = QStringLiteral("MP2");
    mp.Comment.clear();
    d->MeasuringPoints.append(mp);
    for (int slot = 0; slot < 14; ++slot)
        d->SettingSlots.setInt(slot, 1000 + slot);
    d->SettingSlots.setFloat(0, 1.25f);
    /* Set after the loop, so the value 1 stands even if CurrentLayer is one of the slots 0 to 13. */
    d->SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    /* Numbering starts at 0, so the first entry matches numberedRecord(0). The block is still
       local to this function, which is why the list is filled without taking RecordStore.Lock. */
    for (int i = 0; i < records; ++i)
        d->RecordStore.Records.AddTail(RecordListEntry{numberedRecord(i), 0.0f, 0});
    return d;
}

/* A file that cannot be opened gives the same empty array as an empty file; a test that needs the
   difference must check existence itself. */
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/* Replaces the file's earlier content, but does not create missing folders. A write that takes
   fewer bytes than given counts as a failure. */
inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/** \brief Writes a file whole, making its folders first; false when that fails. */
inline bool makeFile(const QString& path, const QByteArray& bytes)
{
    /* The result of mkpath needs no check: without the folder the file cannot be opened, and
       writeAll returns false. */
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeAll(path, bytes);
}

/** \brief Every entry below a folder as a relative path, sorted; folders end with "/", links are not
 * followed.
 */
inline QStringList treeOf(const QString& folder)
{
    QStringList out;
    /* A lambda cannot name itself, so it is handed in as its own first argument. Names are sorted
       within each folder, and a folder's contents follow it directly, as in "Project/",
       "Project/A.xqvx". */
    const auto walk = [&](auto&& self, const QString& rel) -> void {
        QDir d(folder + QLatin1Char('/') + rel);
        /* The System flag is what brings pipes and sockets into the list on Unix. */
        for (const QFileInfo& e : d.entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString name = rel.isEmpty() ? e.fileName() : rel + QLatin1Char('/') + e.fileName();
            /* isDir follows links, so the second test is needed: a link to a folder is listed like
               a file, and one that points to a parent cannot cause endless recursion. */
            if (e.isDir() && !e.isSymLink()) {
                out.append(name + QLatin1Char('/'));
                self(self, name);
            } else {
                out.append(name);
            }
        }
    };
    /* A missing folder gives an empty list, just as an empty folder does. */
    if (QDir(folder).exists())
        walk(walk, QString());
    return out;
}

/* The span points into the array's own memory, so it holds only while the array lives and is not
   changed. */
inline std::span<const unsigned char> asBytes(const QByteArray& b)
{
    return {reinterpret_cast<const unsigned char*>(b.constData()), static_cast<std::size_t>(b.size())};
}
