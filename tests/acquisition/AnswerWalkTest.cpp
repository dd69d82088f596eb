// The answers of one connection, which start where its previous answer for a
// drum ended, hold exactly what a walk back from the drum's newest record
// finds, however the lists change between the requests: records inserted
// anywhere in time, records removed, stamps before, between, on and after
// the records, and records a partner refuses.
#include "acquisition/CommunicationThread.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

/** The records an answer holds for `machine`: from the newest record not newer than `stamp` (else the
 * first) up to the newest, leaving out those a partner refuses, at most 1000. */
std::vector<PackedTime> walkFromTheNewest(const GlobalDataBlock& d, int machine, PackedTime stamp)
{
    const MyListForData<POSITION>& positions = d.MachineRows[static_cast<std::size_t>(machine)].PositionList;
    const MyListForData<RecordListEntry>& records = d.RecordStore.Records;
    std::vector<PackedTime> out;
    if (positions.IsEmpty())
        return out;
    const auto timeAt = [&](POSITION p) { return records.GetAt(positions.GetAt(p)).Record.Time; };
    POSITION p = positions.GetTailPosition();
    for (;;) {
        POSITION previous = p;
        positions.GetPrev(previous);
        if (timeAt(p) <= stamp || previous == 0)
            break;
        p = previous;
    }
    if (p == positions.GetTailPosition() && timeAt(p) <= stamp)
        return out;
    for (POSITION q = p; q != 0 && out.size() < 1000;) {
        const MeasurementRecord& r = records.GetAt(positions.GetNext(q)).Record;
        if (IsAcceptablePartnerRecord(r))
            out.push_back(PackedTime{r.Time}); // a copy: the packed field is not aligned
    }
    return out;
}

PackedTime secondsOn(int s)
{
    return EncodeRecordTime(1, 3, 2024, 10 + s / 3600, s / 60 % 60, s % 60, 0);
}

} // namespace

TEST(AnswerWalkTest, AnswersStartingWhereTheLastEndedMatchAWalkFromTheNewest)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto data = std::make_unique<GlobalDataBlock>();
        RecordQueue queue;
        data->MachineCount = 3;
        data->Machines[0].DrumName = QStringLiteral("unbekannt");
        data->Machines[1].DrumName = QStringLiteral("123F");
        data->Machines[2].DrumName = QStringLiteral("123R");
        AnswerFingers fingers;
        std::vector<PackedTime> times;
        for (int step = 0; step < 120; ++step) {
            const unsigned what = rng() % 10;
            if (what < 5) {
                // A run of records at random times, now and then one without a real date.
                const int count = 1 + static_cast<int>(rng() % 300);
                for (int k = 0; k < count; ++k) {
                    RecordListEntry e{};
                    const int s = static_cast<int>(rng() % 20000);
                    e.Record.Time = rng() % 50 == 0 ? 2024023010000000LL + s : secondsOn(s);
                    e.Record.Latitude = 50.0;
                    e.Record.Longitude = 11.0;
                    e.Record.Maschine = static_cast<uint8_t>(1 + rng() % 2);
                    ASSERT_NE(InsertRecordSorted(*data, queue, e), 0u);
                    times.push_back(PackedTime{e.Record.Time});
                }
            } else if (what < 6) {
                // Some records of one drum leave both lists, among them perhaps where an answer ended.
                std::lock_guard g(data->RecordStore.Lock);
                MyListForData<POSITION>& positions = data->MachineRows[1 + rng() % 2].PositionList;
                int left = static_cast<int>(rng() % 50);
                for (POSITION p = positions.GetHeadPosition(); p != 0 && left > 0;) {
                    const POSITION here = p;
                    const POSITION element = positions.GetNext(p);
                    if (rng() % 3 == 0) {
                        positions.RemoveAt(here);
                        data->RecordStore.Records.RemoveAt(element);
                        --left;
                    }
                }
            } else {
                PackedTime stamp = 0;
                if (!times.empty() && rng() % 5 != 0)
                    stamp = times[rng() % times.size()] + static_cast<int>(rng() % 3) - 1;
                const Abfrage request{7, {{QStringLiteral("123R"), stamp}, {QStringLiteral("123F"), stamp}}};
                const Antwort answer = CollectAntwort(*data, request, &fingers);
                ASSERT_EQ(answer.Items.size(), 2u);
                for (std::size_t k = 0; k < 2; ++k) {
                    std::vector<PackedTime> got;
                    for (const MeasurementRecord& r : answer.Items[k].Records)
                        got.push_back(PackedTime{r.Time});
                    ASSERT_EQ(got, walkFromTheNewest(*data, k == 0 ? 2 : 1, stamp)) << "step " << step;
                }
            }
        }
    }
}
