#pragma once

// Shared helpers of the acquisition tests: sentence builders, a machine table
// with the drums 123F and 123R, and a fixture that gives every test a fresh
// project block and clean program-wide acquisition state.
#include "MeterSimulator.h"
#include "acquisition/AcquisitionHooks.h"
#include "acquisition/ReceiverStatus.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "support/TempHome.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

namespace acqtest {

/** The example machine sentence: chassis 123, capture distance 2000 mm. */
inline QByteArray maschBody(const QByteArray& chassis = "123")
{
    return "MASCH,HD+ 90 VV," + chassis + ",2000,5200,4800,1210,1190,0,0,0,V1.07,0,0,TXT,0";
}

/** Fields 1 to 32 of the example measurement sentence, front drum first of each pair. */
inline QByteArrayList mdatFields()
{
    return {"102030.45", "010324", "11.0000100", "11.0000200", "50.0000300", "50.0000400", "4",    "5",
            "300.50",    "301.25", "300",        "310",        "80",         "85",         "523",  "530",
            "410",       "415",    "1",          "2",          "1450",       "1460",       "2130", "2140",
            "36",        "1",      "123",        "55",         "120",        "30",         "1500", "0"};
}

/** The measurement sentence body with some fields replaced (field number 1 to 32 -> text). */
inline QByteArray mdatBody(const std::map<int, QByteArray>& changes = {})
{
    QByteArrayList f = mdatFields();
    for (const auto& [k, v] : changes)
        f[k - 1] = v;
    return "MDAT," + f.join(',');
}

inline QByteArray framed(const QByteArray& body)
{
    return MeterSimulator::framed(body);
}

/** The record the example sentence gives for a drum (machines 123F at 1, 123R at 2, layer 1), by hand. */
inline MeasurementRecord exampleRecord(bool front)
{
    MeasurementRecord r{};
    r.Time = 2024030110203045LL;
    r.Latitude = front ? 50.00003 : 50.00004;
    r.Longitude = front ? 11.00001 : 11.00002;
    r.Altitude = front ? 300.5f : 301.25f;
    r.DatenStatus = front ? 0xFF24 : 0xFF45; // quality 4/5, mode 1/2, backwards
    r.Maschine = front ? 1 : 2;
    r.Bodenart = 0;
    r.Schicht = 1;
    r.Geschwindigkeit = 36;
    r.ZSW = front ? 523 : 530;
    r.RMV = front ? 410 : 415;
    r.Frequenz = front ? 300 : 310;
    r.Amplitude = front ? 80 : 85;
    r.Temperatur = front ? 1450 : 1460;
    r.Bandagenbreite = front ? 2130 : 2140;
    r.Texturtiefe = 55;
    r.Texturtaldurchmesser = 120;
    r.AkustischeDaempfung = 30;
    r.AkustischeFrequenz = 1500;
    r.QlmStatus = 0;
    return r;
}

/** Waits until `done` holds, polling every 5 ms, at most `ms`; true when it held. */
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

/** A record of the meter's time 1 March 2024 10:20:30.45 plus `centis` centiseconds, at a position. */
inline MeasurementRecord record(uint8_t machine, int64_t centis, double lat = 50.0, double lon = 11.0,
                                int mode = 1)
{
    MeasurementRecord r{};
    const int64_t total = 45 + centis; // from 10:20:30.00
    const int cs = static_cast<int>(total % 100);
    const int64_t seconds = 30 + total / 100;
    r.Time = EncodeRecordTime(1, 3, 2024, 10, 20 + static_cast<int>(seconds / 60),
                              static_cast<int>(seconds % 60), cs);
    r.Latitude = lat;
    r.Longitude = lon;
    r.Maschine = machine;
    r.DatenStatus =
        static_cast<uint16_t>(4 | (mode << 5)); // filter bits clear, unlike the receiver's records
    return r;
}

/** Fresh project block, empty queue, status and hooks; Online and recording on; machines 123F and 123R. */
class AcquisitionTest : public ::testing::Test
{
protected:
    /** A fresh project block: defaults, machines 123F and 123R, layer 1 current. */
    void newProject()
    {
        mData = std::make_unique<GlobalDataBlock>();
        mData->SettingSlots.applyProjectDefaults();
        mData->MachineCount = 3;
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
        mData->Machines[1].VehicleType = QStringLiteral("HD+ 90 VV");
        mData->Machines[2].VehicleType = QStringLiteral("HD+ 90 VV");
        mData->LayerCount = 2;
        mData->Layers[1].Thickness = 80;
        mData->Layers[1].DegreeAfterPaver = 86.5;
        mData->UnitTexts.SmallLength = QStringLiteral("mm");
        mData->UnitTexts.Speed = QStringLiteral("km/h");
    }

    void SetUp() override
    {
        newProject();
        queue().clear();
        receiverStatus().reset();
        acquisitionHooks().reset();
        SharedRuntimeState& rt = sharedRuntime();
        rt.Online = 1;
        rt.Recording = 1;
        rt.ThreadsRun = 1;
        for (auto* flag : {&rt.TelegramSeen, &rt.GpsQuality, &rt.CaptureRequest, &rt.StatusRefreshPending,
                           &rt.PositionRedrawPending, &rt.ErrorDialogPending})
            flag->store(0);
        rt.LastRecordTime = 0;
        rt.MeterStatusWord = 0;
        rt.AcknowledgedStatus = 0;
        std::lock_guard g(appTexts().lock);
        mSavedTexts = appTexts().CurrentTexts;
        TextTable& t = appTexts().CurrentTexts;
        t[30] = QStringLiteral("kein GPS");
        t[34] = QStringLiteral("RTK fix");
        t[555] = QStringLiteral("FZ: Nr. |;Typ");
        t[591] = QStringLiteral("Longitude|Latitude|Altitude|keine Angaben");
        for (int n = 0; n < 256; ++n)
            t[624 + n] = QStringLiteral("QLM Fehler Nr.%1").arg(n);
        for (int b = 0; b < 16; ++b)
            t[880 + b] = QStringLiteral("Warnung %1").arg(b + 1);
    }

    void TearDown() override
    {
        SharedRuntimeState& rt = sharedRuntime();
        rt.Online = 0;
        rt.Recording = 0;
        queue().clear();
        acquisitionHooks().reset();
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts = mSavedTexts;
    }

    static RecordQueue& queue() { return InsertListe(); }

    /** Everything queued now, oldest first. */
    std::vector<MeasurementRecord> drain()
    {
        std::vector<MeasurementRecord> out;
        MeasurementRecord r{};
        while (queue().takeHead(r))
            out.push_back(r);
        return out;
    }

    TempHome mHome;
    std::unique_ptr<GlobalDataBlock> mData;
    TextTable mSavedTexts;
};

} // namespace acqtest
