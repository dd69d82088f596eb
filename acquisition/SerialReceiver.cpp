/*
 * Runs a thread that reads sentences from a meter over a serial link and turns them into records,
 * machine table entries, status texts and captured measuring points. Each pass opens a port if
 * none is open, reads one sentence and sends it on by its name. $MASCH sentences set the machine
 * identity and find or add its drums; $MDAT sentences use that identity and those drum indexes to
 * build records, so they yield none until a complete $MASCH with the same chassis number has
 * arrived. The machine name, the machine table, the meter version copy and the hand-over of
 * records each have a lock, and the drum set-up takes the list's lock before the queue's.
 */
#include "acquisition/SerialReceiver.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/MeasuringPointCapture.h"
#include "acquisition/MeterStatus.h"
#include "acquisition/ReceiverStatus.h"
#include "acquisition/StorageConditions.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "platform/TextFiles.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"
#include "texts/Units.h"
#include "platform/NumberConversion.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Fields of the measurement sentence; the rear drum's field follows the front one's.
namespace Mdat {
constexpr int Time = 1;
constexpr int Date = 2;
constexpr int Longitude = 3;
constexpr int Latitude = 5;
constexpr int GpsQuality = 7;
constexpr int Altitude = 9;
constexpr int Frequency = 11;
constexpr int Amplitude = 13;
constexpr int Zsw = 15;
constexpr int Rmv = 17;
constexpr int Mode = 19;
constexpr int Temperature = 21;
constexpr int DrumWidth = 23;
// From here on a field serves both drums, so it is read without the drum offset that is added to
// the constants above.
constexpr int Speed = 25;
constexpr int Direction = 26;
constexpr int Chassis = 27;
constexpr int TextureDepth = 28;
constexpr int TextureValley = 29;
constexpr int AcousticDamping = 30;
constexpr int AcousticFrequency = 31;
constexpr int Status = 32;
// Equals the index of the last field, because field 0 is the sentence name and each comma starts
// one more field.
constexpr int Commas = 32;
} // namespace Mdat

constexpr int kMaschCommas = 15;
constexpr int kMaxMachineEntries = 255; // the machine count is one byte

// Channel scales for the reference values of a captured point.
constexpr float kChannelScale[11] = {0.1f, 0.1f, 0.1f, 0.1f, 0.01f, 0.1f, 0.001f, 0.01f, 0.01f, 0.01f, 0.01f};

// Guards the name in ReceiverMachine, so that claiming and forgetting a machine cannot interleave.
std::mutex& receiverMachineLock()
{
    static std::mutex lock;
    return lock;
}

// Held from the recording test of a measurement sentence until its records are queued.
std::timed_mutex& receiverHandOverLock()
{
    static std::timed_mutex lock;
    return lock;
}

// Keeps the low 16 bits, so a value out of range wraps and is not clamped: 40000 becomes -25536.
int16_t low16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

int16_t fieldInt16(const SentenceBuffer& s, int k)
{
    return low16(ParseInt(s.field(k)));
}

// Sentence bytes are Windows-1252 text, so names with umlauts need this conversion before they are
// shown or compared as QString.
QString fieldText(const SentenceBuffer& s, int k)
{
    return platform::fromWindows1252(QByteArrayView(s.field(k)));
}

// Reads the positions without a bounds check; the caller must have tested the text's length first.
bool digitsAt(const char* text, std::initializer_list<int> positions)
{
    for (int i : positions)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Both bounds are inclusive. A NaN fails both comparisons and so counts as out of range.
bool inRange(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

// The month must be 1 to 12 because it indexes the table; the caller tests that earlier in the
// same condition. 2000 is a leap year through the 400 rule, 2100 would not be.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The order must match kChannelScale: index 4 is the amplitude with scale 0.01, index 6 the drum
// width with 0.001. k must lie in 0 to 10.
int16_t channelRaw(const MeasurementRecord& r, int k)
{
    const int16_t values[11] = {r.Geschwindigkeit,
                                r.ZSW,
                                r.RMV,
                                r.Frequenz,
                                r.Amplitude,
                                r.Temperatur,
                                r.Bandagenbreite,
                                r.Texturtiefe,
                                r.Texturtaldurchmesser,
                                r.AkustischeDaempfung,
                                r.AkustischeFrequenz};
    return values[k];
}

struct UnitView
{
    UnitFlags flags;
    QString amplitudeUnit;
    QString speedUnit;
};

// Copies the flags and both texts under one lock, so the caller can format values without holding
// it.
UnitView unitView(const GlobalDataBlock& data)
{
    std::lock_guard g(appTexts().lock);
    return {data.UnitFlags, data.UnitTexts.SmallLength, data.UnitTexts.Speed};
}

// While this is set, the receiver leaves the status texts alone; icons are still updated.
bool refreshPending()
{
    return sharedRuntime().StatusRefreshPending.load() != 0;
}

// Lights the one icon whose index equals the quality and puts out the other nine. A quality
// outside 0 to 9 would put out all ten.
void setGpsIcons(StatusBlock& status, int quality)
{
    status.update([quality](ReceiverStatus& s) {
        for (int q = 0; q < 10; ++q)
            s.GpsIcons[static_cast<std::size_t>(q)] = q == quality;
    });
}

// The false result passes through ensureDrum to handleMachineSentence, which then does not try the
// rear drum after the front one timed out.
bool drumSetUpTimedOut()
{
    // The table stays as it is; the next machine sentence sets the drum up.
    WriteExceptLog("SerialReceiver-EnsureDrum-SemaphoreTimeout\r\n");
    return false;
}

QString machineResetText()
{
    // TEXT_FAHRZEUG split at its first bar: the second part keeps any further bars.
    return GetHauptansichtText(16, true) + QStringLiteral("???") + GetHauptansichtText(16, false) +
           QStringLiteral(" ???");
}

} // namespace

// Gatekeeper for measurement sentences: handleMeasurementSentence drops the whole sentence when
// this fails, before any shared state changes.
bool IsPlausibleMdat(const SentenceBuffer& s)
{
    const char* time = s.field(Mdat::Time);
    const char* date = s.field(Mdat::Date);
    // The lengths come first, since digitsAt and TwoDigitValue read fixed positions. A time such
    // as 112030.50 has nine characters, with the separator at index 6; a date such as 010324 has
    // six, in the order day, month, year.
    if (TextLength(time) != 9 || TextLength(date) != 6)
        return false;
    if (!digitsAt(time, {0, 1, 2, 3, 4, 5, 7, 8}) || !digitsAt(date, {0, 1, 2, 3, 4, 5}))
        return false;
    const int hour = TwoDigitValue(time);
    const int minute = TwoDigitValue(time + 2);
    const int second = TwoDigitValue(time + 4);
    const int centi = TwoDigitValue(time + 7);
    const int day = TwoDigitValue(date);
    const int month = TwoDigitValue(date + 2);
    const int year = TwoDigitValue(date + 4);
    // Checks field ranges only: 31 February passes here, still updates the GPS display, and is
    // caught later by the calendar test behind mDateValid.
    if (hour > 23 || minute > 59 || second > 59 || centi > 99 || year > 99 || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return false;
    // Both drums' positions must be in range, so a bad rear position rejects the sentence for the
    // front drum as well.
    for (int drum = 0; drum < 2; ++drum) {
        if (!inRange(ParseFloat(s.field(Mdat::Latitude + drum)), -90.0, 90.0) ||
            !inRange(ParseFloat(s.field(Mdat::Longitude + drum)), -180.0, 180.0) ||
            !inRange(ParseFloat(s.field(Mdat::Altitude + drum)), -100000.0, 1000000.0))
            return false;
    }
    return true;
}

// Waits by taking the set-up lock and releasing it on return. After a timeout it only logs, so the
// caller goes on without a guarantee that the set-up has ended.
void AwaitReceiverDrumSetUp()
{
    std::unique_lock setUp(DrumSetUpLock(), std::defer_lock);
    if (!setUp.try_lock_for(RecordQueue::LockWait))
        WriteExceptLog("AwaitReceiverDrumSetUp: the receiver still sets a drum up\r\n");
}

// Same pattern for the lock held while records are queued: once it has been obtained, a hand-over
// that was under way has finished.
void AwaitReceiverHandOver()
{
    std::unique_lock handOver(receiverHandOverLock(), std::defer_lock);
    if (!handOver.try_lock_for(RecordQueue::LockWait))
        WriteExceptLog("AwaitReceiverHandOver: the receiver still hands records over\r\n");
}

std::timed_mutex& DrumSetUpLock()
{
    static std::timed_mutex lock;
    return lock;
}

// An empty name makes the next claimChassisNumber succeed, which leads to a new lookup of the
// drums by name.
void ForgetReceiverMachine(GlobalDataBlock& data)
{
    std::lock_guard g(receiverMachineLock());
    data.ReceiverMachine.clear();
}

// Works on the application's shared data, queue and status. No clock is given, so now() uses the
// system time.
SerialReceiver::SerialReceiver()
    : SerialReceiver(globalData(), InsertListe(), receiverStatus(), Options{{}, {}, QStringLiteral("/dev")})
{
}

// The link is built from mOptions and not from the parameter, which has been moved from by then.
// This needs mOptions to be declared before mLink, as members are initialised in declaration
// order.
SerialReceiver::SerialReceiver(GlobalDataBlock& data, RecordQueue& queue, StatusBlock& status,
                               Options options)
    : mData(data), mQueue(queue), mStatus(status), mOptions(std::move(options)), mLink(mOptions.timing)
{
    mLink.setSystemDeviceFolder(mOptions.systemDeviceFolder);
}

// The thread uses this object, and destroying a std::thread that is still joinable would terminate
// the program.
SerialReceiver::~SerialReceiver()
{
    stopAndWait();
}

// Returns false if the thread is already running. A finished thread must be joined before mThread
// can take a new one.
bool SerialReceiver::start()
{
    if (mRunning.load())
        return false;
    if (mThread.joinable())
        mThread.join(); // a thread that ended on its own
    // The flags are set before the thread exists: a stop request left from the last run would end
    // the new thread's loop at once, and mRunning must already block a second start.
    mStopRequested.store(false);
    mLink.rearm();
    mRunning.store(true);
    mThread = std::thread([this] { threadMain(); });
    return true;
}

void SerialReceiver::requestStop()
{
    // The flag goes first, so that the thread finds it set when the wake brings it back to the
    // loop condition.
    mStopRequested.store(true);
    mLink.wake();
}

// Can be called repeatedly, as a joined thread is no longer joinable. It must not be called on the
// receiver thread, which would then wait for itself.
void SerialReceiver::stopAndWait()
{
    requestStop();
    if (mThread.joinable())
        mThread.join();
}

platform::OleDateTime SerialReceiver::now() const
{
    if (mOptions.clock)
        return mOptions.clock();
    // The local time of every sentence: the system clock plus the zone offset, which is looked up
    // (a file check of the zone data) only once a minute.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // A clock that was set back also forces a new lookup, otherwise the old offset could stay in
    // use for longer than a minute. A change to or from daylight saving is picked up within that
    // minute.
    if (mZoneCheckedAt == 0 || ms - mZoneCheckedAt > 60000 || ms < mZoneCheckedAt) {
        mZoneOffsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        mZoneCheckedAt = ms;
    }
    constexpr double kUnixEpochDays = 25569.0; // 1 January 1970 in days since 30 December 1899
    // Adds the zone offset to the UTC milliseconds and converts to days: a local value of 43200000
    // ms gives 25569.5, noon on 1 January 1970.
    return platform::OleDateTime(kUnixEpochDays +
                                 static_cast<double>(ms + mZoneOffsetSeconds * 1000LL) / 86400000.0);
}

// Thread body: clears the state left by an earlier run, then repeats runPass until the
// application's run flag drops or a stop is requested.
void SerialReceiver::threadMain()
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.SerialEnded.store(0);
    mIdentityValid = false;
    mIdentity.ChassisNumber.clear();
    setMeterVersion(QString());
    mChassisBytes.clear();
    // Starts at the limit, so the first pass counts to 4 and runs resetMachineState, which puts
    // the display into its reset state before a port is opened.
    mMissedSentences = 3;
    mSentenceReceived = false;
    while (rt.ThreadsRun.load() != 0 && !mStopRequested.load()) {
        // The handler sits inside the loop, so an exception costs one pass and not the whole
        // thread.
        try {
            runPass();
        } catch (const std::exception& e) {
            WriteExceptLog(QByteArray("SerialReceiver-Exception: ") + e.what() + "\r\n");
        } catch (...) {
            WriteExceptLog("SerialReceiver-Exception\r\n");
        }
    }
    // The port is closed before SerialEnded is set, so whoever sees that flag finds the port
    // already released.
    mLink.CloseSerialPort();
    rt.SerialEnded.store(1);
    mRunning.store(false);
}

// Returns the copy made under the lock, because mIdentity itself is changed by the receiver thread
// without one.
QString SerialReceiver::meterVersion() const
{
    std::lock_guard guard(mMeterVersionLock);
    return mMeterVersionCopy;
}

void SerialReceiver::setMeterVersion(const QString& version)
{
    mIdentity.MeterVersion = version;
    std::lock_guard guard(mMeterVersionLock);
    mMeterVersionCopy = version;
}

// Called after too many passes without a sentence: drops the identity and the drum indexes, resets
// the display and closes the port.
void SerialReceiver::resetMachineState()
{
    mIdentityValid = false;
    mIdentity.ChassisNumber.clear();
    setMeterVersion(QString());
    mChassisBytes.clear();
    mFrontIndex = mRearIndex = 0;
    if (!refreshPending()) {
        const QString text = machineResetText();
        mStatus.update([&](ReceiverStatus& s) { s.MachineText = text; });
    }
    sharedRuntime().GpsQuality.store(0);
    setGpsIcons(mStatus, 0);
    // With the port closed, the rest of the same runPass forgets the machine and tries the next
    // port.
    mLink.CloseSerialPort();
    // The count starts afresh, so the next port gets passes 1, 2 and 3 without a sentence before
    // the fourth resets again.
    mMissedSentences = 0;
}

void SerialReceiver::runPass()
{
    // Judges the previous pass. A port that did not open, a failed read and a damaged sentence all
    // count as a miss, and a single good sentence clears the count.
    if (mSentenceReceived) {
        mMissedSentences = 0;
    } else if (++mMissedSentences > 3) {
        resetMachineState();
    }
    mSentenceReceived = false;

    if (!mLink.isOpen()) {
        // Another machine may answer on the newly opened port, and the table may have changed
        // meanwhile, so the drums have to be looked up again.
        ForgetReceiverMachine(mData);
        mLink.openNextPort();
        if (!mLink.isOpen())
            return;
    }
    SentenceBuffer sentence;
    if (mLink.readSentence(sentence) != FrameResult::Ok)
        return;
    // Set before the handling, so a sentence whose handling throws still counts as received and
    // does not push the link towards a reset.
    mSentenceReceived = true;
    handleSentence(sentence);
}

void SerialReceiver::handleSentence(const SentenceBuffer& s)
{
    // A $MDAT sentence with another number of commas ends in the last branch and is ignored, since
    // its fields could be shifted.
    if (s.isNamed("$MDAT") && s.CommaCount == Mdat::Commas) {
        handleMeasurementSentence(s);
        WriteEmpfangLog("E\r\n");
    } else if (s.isNamed("$MASCH")) {
        WriteEmpfangLog(" MASCH\r\n");
        // Cleared before the comma count is tested: after an incomplete machine sentence no
        // measurement is recorded until a complete one arrives.
        mIdentityValid = false;
        if (s.CommaCount == kMaschCommas)
            handleMachineSentence(s);
    } else {
        WriteEmpfangLog(" NO TELEGRAM\r\n");
    }
}

void SerialReceiver::handleMachineSentence(const SentenceBuffer& s)
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.TelegramSeen.store(1);
    const char* chassisField = s.field(2);
    // Without a chassis number there is nothing to match measurements with. The identity stays
    // invalid, as handleSentence has just cleared it.
    if (TextLength(chassisField) == 0)
        return;

    mIdentity.VehicleType = fieldText(s, 1);
    mIdentity.CaptureDistance = ParseInt(s.field(3));
    mIdentity.AxleLoadFront = ParseInt(s.field(4));
    mIdentity.AxleLoadRear = ParseInt(s.field(5));
    mIdentity.DrumDiameterFront = ParseInt(s.field(6));
    mIdentity.DrumDiameterRear = ParseInt(s.field(7));
    mIdentity.Field8 = ParseInt(s.field(8));
    mIdentity.Field9 = ParseInt(s.field(9));
    mIdentity.Field10 = ParseInt(s.field(10));
    setMeterVersion(fieldText(s, 11));
    mIdentity.Field12 = ParseInt(s.field(12));
    mIdentity.Field13 = ParseInt(s.field(13));
    mIdentity.Field14 = fieldText(s, 14);
    mIdentity.Field15 = ParseInt(s.field(15));
    mIdentityValid = true;

    const QString chassis = fieldText(s, 2);
    // Kept in step with the sentence even when the chassis number did not change.
    mIdentity.ChassisNumber = chassis;
    // The undecoded bytes are kept because each measurement sentence is compared with them by
    // strcmp.
    mChassisBytes = QByteArray(chassisField);
    // Looks the drums up only when the machine name is new or was forgotten. It is false only when
    // that lookup could not get the queue's lock.
    const bool drumsKnown = !claimChassisNumber(chassis) || lookUpDrums();

    if (drumsKnown) {
        // The recording switch waits for this before it closes the file: an entry added to the table while
        // recording is in the file too, or its drum's records of a later run would belong to another entry.
        std::unique_lock setUp(DrumSetUpLock(), std::defer_lock);
        // Drums are added only while recording, and the switch is read after the lock is held. The
        // rear drum is tried only if the front one did not time out. The lock is kept until both
        // are done.
        if (setUp.try_lock_for(RecordQueue::LockWait) && rt.Recording.load() != 0 && ensureDrum(true))
            ensureDrum(false);
    }

    // During a point capture the machine text is left unchanged.
    if (rt.CaptureRequest.load() == 0 && !refreshPending()) {
        const QString text = mIdentity.VehicleType + QStringLiteral(" - ") + mIdentity.ChassisNumber;
        mStatus.update([&](ReceiverStatus& st) { st.MachineText = text; });
    }
}

// Compares and replaces the name under one lock. True means that it changed, and the caller must
// then look the drums up again.
bool SerialReceiver::claimChassisNumber(const QString& chassis)
{
    std::lock_guard g(receiverMachineLock());
    if (mData.ReceiverMachine == chassis)
        return false;
    mData.ReceiverMachine = chassis;
    return true;
}

// Finds the drums by chassis number plus F or R: chassis 123 has the drums 123F and 123R. The
// indexes are one-based, 0 meaning not in the table; if a name occurs twice, the later entry wins.
bool SerialReceiver::lookUpDrums()
{
    mFrontIndex = mRearIndex = 0;
    const QString frontName = mIdentity.ChassisNumber + QLatin1Char('F');
    const QString rearName = mIdentity.ChassisNumber + QLatin1Char('R');
    // The site list's sync writes the table under the queue's lock.
    std::unique_lock names(mQueue.semaphore(), RecordQueue::LockWait);
    if (!names.owns_lock()) {
        // The drums stay unknown; with the machine forgotten the next sentence looks them up again.
        WriteExceptLog("SerialReceiver-LookUpDrums-SemaphoreTimeout\r\n");
        ForgetReceiverMachine(mData);
        return false;
    }
    const int count = mData.MachineCount.load();
    for (int i = 0; i < count; ++i) {
        const QString& name = mData.Machines[static_cast<std::size_t>(i)].DrumName;
        if (name == frontName)
            mFrontIndex = i + 1;
        else if (name == rearName)
            mRearIndex = i + 1;
    }
    // Lets a new machine log its own failure to be added, which addOrCompleteDrum otherwise
    // reports once.
    mTableFullLogged = false;
    return true;
}

// Makes sure the drum is in the table with a vehicle type. Only a lock timeout gives false; a full
// table or an unusable name still gives true.
bool SerialReceiver::ensureDrum(bool front)
{
    int& index = front ? mFrontIndex : mRearIndex;
    {
        // A known drum with its vehicle type, as at nearly every sentence: the queue's lock alone, which
        // nobody holds for long (the list's may be held through a rebuild).
        std::unique_lock names(mQueue.semaphore(), RecordQueue::LockWait);
        if (!names.owns_lock())
            return drumSetUpTimedOut();
        const int count = mData.MachineCount.load();
        if (index > count)
            return true; // a stale index after the table was reloaded; the next new chassis number fixes it
        // Nothing to do if the entry already has a type or the sentence brings none. Otherwise the
        // entry has to be added or completed under both locks.
        if (index != 0 && (mIdentity.VehicleType.isEmpty() ||
                           !mData.Machines[static_cast<std::size_t>(index - 1)].VehicleType.isEmpty()))
            return true;
    }
    std::optional<MachineEntry> changed;
    {
        // The site list's sync changes the table holding the list's lock and then the queue's: the same
        // order here, so an entry added now is not overwritten by the sync's copy of the table.
        std::lock_guard list(mData.RecordStore.Lock);
        std::unique_lock names(mQueue.semaphore(), RecordQueue::LockWait);
        if (!names.owns_lock())
            return drumSetUpTimedOut();
        // Tests the index and the entry again, because the queue's lock was released in between
        // and the table may have changed.
        changed = addOrCompleteDrum(index, front);
    }
    // Works on a copy after both locks have been released, so the append does not hold up their
    // other users.
    if (changed)
        acquisitionHooks().appendMachineEntry(*changed);
    return true;
}

// The caller must hold the list's lock and the queue's lock. Returns the entry that was added or
// completed, for the caller to append, or nothing if the table did not change.
std::optional<MachineEntry> SerialReceiver::addOrCompleteDrum(int& index, bool front)
{
    const int count = mData.MachineCount.load();
    if (index != 0) {
        if (index > count)
            return {}; // a stale index after the table was reloaded; the next new chassis number fixes it
        MachineEntry& entry = mData.Machines[static_cast<std::size_t>(index - 1)];
        if (entry.VehicleType.isEmpty() && !mIdentity.VehicleType.isEmpty()) {
            entry.VehicleType = mIdentity.VehicleType;
            return entry;
        }
        return {};
    }
    const QString drumName = mIdentity.ChassisNumber + QLatin1Char(front ? 'F' : 'R');
    if (!IsUsableDrumName(drumName)) {
        if (!mTableFullLogged)
            WriteExceptLog("SerialReceiver: drum name over 255 characters not added\r\n");
        // Machine sentences repeat, so this flag keeps the message to one until lookUpDrums clears
        // it.
        mTableFullLogged = true;
        return {};
    }
    // At 255 entries the byte-sized count is at its highest value; one more would wrap it to 0 and
    // hide the whole table.
    if (count >= kMaxMachineEntries) {
        if (!mTableFullLogged)
            WriteExceptLog("SerialReceiver: machine table full, drum " +
                           platform::toWindows1252(mIdentity.ChassisNumber) + " not added\r\n");
        mTableFullLogged = true;
        return {};
    }
    MachineEntry entry;
    entry.AxleLoad = front ? mIdentity.AxleLoadFront : mIdentity.AxleLoadRear;
    entry.DrumDiameter = front ? mIdentity.DrumDiameterFront : mIdentity.DrumDiameterRear;
    entry.VehicleType = mIdentity.VehicleType;
    entry.DrumName = drumName;
    mData.Machines[static_cast<std::size_t>(count)] = entry;
    MachineRow& row = mData.MachineRows[static_cast<std::size_t>(count)];
    // The new drum starts with an empty row, so nothing left in this slot can pass for its
    // records.
    row.PositionList.RemoveAll();
    row.LastInsertedNode = 0;
    // The entry is complete before the count makes it visible.
    mData.MachineCount.store(static_cast<uint8_t>(count + 1));
    // One-based, and through the reference it sets mFrontIndex or mRearIndex: with three entries
    // present the new one goes to Machines[3] and the index becomes 4.
    index = count + 1;
    return entry;
}

// Fills a record from the sentence for one drum. The drum's index must not be 0, and
// LastRecordTime must already hold this sentence's time. QlmStatus is left at its default for the
// caller to set.
void SerialReceiver::buildRecord(const SentenceBuffer& s, bool front, MeasurementRecord& r) const
{
    const int d = front ? 0 : 1;
    r = MeasurementRecord{};
    r.Time = sharedRuntime().LastRecordTime.load();
    // Records use the zero-based table position, so index 4 is stored as 3. An index of 0 would
    // wrap to 255.
    r.Maschine = static_cast<uint8_t>((front ? mFrontIndex : mRearIndex) - 1);
    r.Latitude = ParseFloat(s.field(Mdat::Latitude + d));
    r.Longitude = ParseFloat(s.field(Mdat::Longitude + d));
    r.Altitude = static_cast<float>(ParseFloat(s.field(Mdat::Altitude + d)));
    const auto quality = static_cast<uint16_t>(ParseInt(s.field(Mdat::GpsQuality + d)) & 0x1F);
    const auto mode = static_cast<uint16_t>(ParseInt(s.field(Mdat::Mode + d)) & 0x07);
    const auto direction = static_cast<uint16_t>(ParseInt(s.field(Mdat::Direction)) & 0x01);
    // Clears the low nine bits of the start value and fills them again: quality in bits 0 to 4,
    // direction in bit 8. Quality 4 with direction 1 gives 0x104 before the mode is added. The
    // masks above keep each value inside its own bits.
    r.DatenStatus = static_cast<uint16_t>((RecordStatus::ReceiverStart & ~0x01FFu) | quality |
                                          (mode << RecordStatus::CompactionModeShift) | (direction << 8));
    r.Frequenz = fieldInt16(s, Mdat::Frequency + d);
    r.Amplitude = fieldInt16(s, Mdat::Amplitude + d);
    r.ZSW = fieldInt16(s, Mdat::Zsw + d);
    r.RMV = fieldInt16(s, Mdat::Rmv + d);
    r.Temperatur = fieldInt16(s, Mdat::Temperature + d);
    r.Bandagenbreite = fieldInt16(s, Mdat::DrumWidth + d);
    r.Geschwindigkeit = fieldInt16(s, Mdat::Speed);
    r.Texturtiefe = fieldInt16(s, Mdat::TextureDepth);
    r.Texturtaldurchmesser = fieldInt16(s, Mdat::TextureValley);
    r.AkustischeDaempfung = fieldInt16(s, Mdat::AcousticDamping);
    r.AkustischeFrequenz = fieldInt16(s, Mdat::AcousticFrequency);
}

// Updates one drum's icons and texts straight from the sentence, so it works for the rear drum
// before that drum's record exists.
void SerialReceiver::prepareDrumStatus(const SentenceBuffer& s, bool front)
{
    const int d = front ? 0 : 1;
    const int mode = ParseInt(s.field(Mdat::Mode + d)) & 0x07;
    const bool asphalt = mData.SettingSlots.intAt(ProjectSettings::AsphaltProject) != 0;
    // Mode 2 lights ModeIcons[1], and mode 0 puts out all the icons of the group. Modes 5 to 7
    // have no icon and leave the group as it was.
    if (mode <= 4) {
        mStatus.update([&](ReceiverStatus& st) {
            DrumGroupState& g = front ? st.Front : st.Rear;
            for (int i = 0; i < 4; ++i)
                g.ModeIcons[static_cast<std::size_t>(i)] = mode == i + 1;
            g.AsphaltIcon = mode != 0 && asphalt;
            g.EarthworkIcon = mode != 0 && !asphalt;
            g.ValueTexts = mode != 0;
        });
    }
    WriteEmpfangLog(front ? "K" : "R");
    // In mode 0 the value texts are switched off through ValueTexts, so no new ones are made.
    if (mode == 0)
        return;

    WriteEmpfangLog(front ? "L" : "S");
    if (refreshPending())
        return;
    const UnitView units = unitView(mData);
    const double zsw = fieldInt16(s, Mdat::Zsw + d) * 0.1;
    const double rmv = fieldInt16(s, Mdat::Rmv + d) * 0.1;
    const double frequency = fieldInt16(s, Mdat::Frequency + d) * 0.1;
    // A raw amplitude of 180 is 1.80 mm and is shown as 1.8; in inches it is about 0.071, hence
    // the three decimals there.
    const double amplitudeMm = fieldInt16(s, Mdat::Amplitude + d) * 0.01;
    const QString valueText = QString::asprintf("%.0f ZSW - %.0f RMV", zsw, rmv);
    const QString vibrationText =
        units.flags.Length == 0
            ? QString::asprintf("%.0fHz - %.1f", frequency, amplitudeMm) + units.amplitudeUnit
            : QString::asprintf("%.0fHz - %.3f", frequency, amplitudeMm / UnitFactor::MillimetresPerInch) +
                  units.amplitudeUnit;
    mStatus.update([&](ReceiverStatus& st) {
        (front ? st.FrontValueText : st.RearValueText) = valueText;
        (front ? st.FrontVibrationText : st.RearVibrationText) = vibrationText;
    });
    WriteEmpfangLog(front ? "M" : "T");
}

// Handles one measurement in a fixed order: GPS display, machine match, time, front drum with
// point capture, rear drum display, then the records and the redraw request. The time has to be
// stored before buildRecord runs, which copies it.
void SerialReceiver::handleMeasurementSentence(const SentenceBuffer& s)
{
    SharedRuntimeState& rt = sharedRuntime();
    if (!IsPlausibleMdat(s))
        return;
    WriteEmpfangLog(" MDAT");
    rt.TelegramSeen.store(1);
    // Takes the low byte and caps it at 9, the last icon: 12 becomes 9. It also selects the
    // quality text further down.
    const int gps = std::min(ParseInt(s.field(Mdat::GpsQuality)) & 0xFF, 9);
    rt.GpsQuality.store(gps);
    setGpsIcons(mStatus, gps);
    WriteEmpfangLog(" 0");

    // The GPS quality above is shown without a known machine; everything below needs a valid
    // identity and exactly the same chassis bytes.
    if (!mIdentityValid || std::strcmp(s.field(Mdat::Chassis), mChassisBytes.constData()) != 0)
        return;
    WriteEmpfangLog("1");
    WriteEmpfangLog("A");
    // A reloaded or renumbered machine table forgets the machine: the drums are found again by name before
    // this sentence's records are built, so none is stored under another drum's index.
    if (claimChassisNumber(mIdentity.ChassisNumber))
        lookUpDrums();

    const char* time = s.field(Mdat::Time);
    const char* date = s.field(Mdat::Date);
    const int day = TwoDigitValue(date);
    const int month = TwoDigitValue(date + 2);
    const int year = 2000 + TwoDigitValue(date + 4);
    const int hour = TwoDigitValue(time);
    const int minute = TwoDigitValue(time + 2);
    const int second = TwoDigitValue(time + 4);
    const int centi = TwoDigitValue(time + 7);
    WriteEmpfangLog("B");
    // The date must exist, not only lie within the field ranges.
    mDateValid = day >= 1 && month >= 1 && month <= 12 && day <= daysInMonth(year, month) && year >= 2000 &&
                 year <= 2098 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                 second <= 59 && centi >= 0 && centi <= 99;
    WriteEmpfangLog("C");
    // The value for a bad date is not used: the clock offset and the capture both test mDateValid
    // first.
    const platform::OleDateTime sentenceTime =
        mDateValid ? platform::OleDateTime(year, month, day, hour, minute, second)
                   : platform::OleDateTime(-1e9);
    if (mDateValid)
        rt.LastRecordTime.store(EncodeRecordTime(day, month, year, hour, minute, second, centi));
    WriteEmpfangLog("D");

    // An impossible date would make a meaningless offset: the last good one stays.
    if (mDateValid)
        mData.SettingSlots.setDouble(ProjectSettings::MeterClockOffset, now() - sentenceTime);
    WriteEmpfangLog("e");
    WriteEmpfangLog("F");

    const bool online = rt.Online.load() != 0;
    // Cleared for each sentence, so a front record left from an earlier one cannot be queued
    // again.
    mFrontBuilt = false;
    if (mFrontIndex != 0 && online) {
        WriteEmpfangLog("G");
        buildRecord(s, true, mFront);
        mFrontBuilt = true;

        // With quality 0 there is no position to convert, and the name of the quality is shown
        // instead.
        if (RecordGpsQuality(mFront) != 0) {
            double x = 0.0;
            double y = 0.0;
            QString text;
            const bool ok =
                acquisitionHooks().transformToProject(mFront.Longitude, mFront.Latitude, x, y, text);
            const QString names = appTexts().current(591); // FMTZ_LON_LAT_ALT_KEINE
            const QString position = GetPipeField(names, 0) + QStringLiteral(": ") +
                                     acquisitionHooks().formatCoordinate(x, ok, text) + QStringLiteral("; ") +
                                     GetPipeField(names, 1) + QStringLiteral(": ") +
                                     acquisitionHooks().formatCoordinate(y, ok, text) + QStringLiteral(";");
            if (!refreshPending())
                mStatus.update([&](ReceiverStatus& st) { st.PositionText = position; });
            WriteEmpfangLog("H");
        } else {
            const QString quality = appTexts().current(TextEntry::GpsQualityNames + gps);
            if (!refreshPending())
                mStatus.update([&](ReceiverStatus& st) { st.PositionText = quality; });
            WriteEmpfangLog("I");
        }
        WriteEmpfangLog("J");

        prepareDrumStatus(s, true);

        if (!refreshPending()) {
            const UnitView units = unitView(mData);
            const double kmh = mFront.Geschwindigkeit * 0.1;
            const double shown = units.flags.Speed == 0 ? kmh : kmh / UnitFactor::KmhPerMph;
            const QString speed = QString::asprintf("%.1f ", shown) + units.speedUnit;
            mStatus.update([&](ReceiverStatus& st) { st.SpeedText = speed; });
            WriteEmpfangLog("N");
        }
        WriteEmpfangLog("O");

        WriteEmpfangLog("P");
        // A capture takes two sentences. The first turns the request from 1 to 2 and keeps its
        // position; at the next one the exchange fails and writes the actual value 2 into this
        // variable, which leads to the branch that fills the point.
        int32_t requested = 1;
        if (rt.CaptureRequest.compare_exchange_strong(requested, 2)) {
            mCaptureLatitude = mFront.Latitude;
            mCaptureLongitude = mFront.Longitude;
            mCaptureAltitude = mFront.Altitude;
        } else if (requested == 2 && mDateValid) {
            // A point needs its time: a sentence of a date that does not exist leaves the request to the
            // next one, as it stores no record either.
            fillCapturePoint(s, mFront, sentenceTime);
            // Goes back to 0 only from 2, so a request changed by another thread in the meantime
            // is not overwritten.
            int32_t taken = 2;
            rt.CaptureRequest.compare_exchange_strong(taken, 0);
        }
    }

    if (mRearIndex != 0 && online) {
        WriteEmpfangLog("Q");
        prepareDrumStatus(s, false);
    }

    const uint32_t word = ParseHex(s.field(Mdat::Status));
    WriteEmpfangLog("U");
    WriteEmpfangLog("2");

    // Records that passed the recording test while the switch clears it would be queued after its drain and
    // reach the list but not the closed file: the switch waits for this lock before it drains.
    std::unique_lock handOver(receiverHandOverLock(), std::defer_lock);
    // The order matters: the status word is evaluated for each valid date, also when not
    // recording, and Recording is read only once the lock is held. If the lock cannot be had in
    // time, this sentence's records are dropped.
    if (mDateValid && QlmStatusAuswerten(word, mStatus) && handOver.try_lock_for(RecordQueue::LockWait) &&
        rt.Recording.load() != 0) {
        WriteEmpfangLog("3");
        const int count = mData.MachineCount.load();
        // An index beyond the current count comes from a table that has since shrunk; storing
        // under it would point at no entry.
        if (mFrontBuilt && mFrontIndex != 0 && mFrontIndex <= count) {
            mData.SettingSlots.setInt(ProjectSettings::CurrentMachine, mFrontIndex - 1);
            mFront.QlmStatus = word;
            WriteEmpfangLog("4");
            InsertWennSpeicherbediengungenErfuellt(mData, mQueue, mFront);
            WriteEmpfangLog("5");
        }
        if (mRearIndex != 0 && mRearIndex <= count) {
            // The rear record is built only when it is stored, since the rear display needs only
            // the sentence.
            buildRecord(s, false, mRear);
            mRear.QlmStatus = word;
            WriteEmpfangLog("6");
            InsertWennSpeicherbediengungenErfuellt(mData, mQueue, mRear);
            WriteEmpfangLog("7");
        }
    }
    // Released before the redraw request, so the recording switch waits for no more than the
    // queueing.
    if (handOver.owns_lock())
        handOver.unlock();

    if (online) {
        rt.MachineLongitude.store(ParseFloat(s.field(Mdat::Longitude)));
        rt.MachineLatitude.store(ParseFloat(s.field(Mdat::Latitude)));
        // Only a change from 0 to 1 posts the command, so sentences that arrive while a redraw is
        // pending do not pile up further ones. The position is stored first, ready for that
        // redraw.
        int32_t idle = 0;
        if (rt.PositionRedrawPending.compare_exchange_strong(idle, 1))
            acquisitionHooks().postCommand(AcquisitionCommand::DrawKreuz);
    }
}

// Completes a capture from the second sentence, using the position kept from the first, and hands
// the point over through CapturePoint().
void SerialReceiver::fillCapturePoint(const SentenceBuffer& s, const MeasurementRecord& r,
                                      const platform::OleDateTime& when)
{
    const int speed = ParseInt(s.field(Mdat::Speed));
    // Estimates the seconds until the captured spot is reached: distance over speed plus 2, at
    // most 30. A distance of 2000 and a raw speed of 36, which is 3.6 km/h, give 2000 * 3.6 / 3600
    // + 2 = 4 seconds. When standing, 30 is used, which also avoids dividing by zero.
    double delay = 30.0;
    if (speed > 0)
        delay = std::min(30.0, mIdentity.CaptureDistance * 3.6 / (speed * 100.0) + 2.0);

    MeasuringPoint p;
    // The time counts in days, so the delay in seconds is divided by 86400.
    const platform::OleDateTime at = when + delay / 86400.0;
    p.Time = at.isValid() ? at.days() : 0.0;
    p.Name = QStringLiteral("MP%1").arg(mData.MeasuringPoints.size() + 1);
    p.CalibrationPoint = 0;
    p.Active = 1;
    // The midpoint of the two sentences' positions: latitudes 50.0002 and 50.0004 give 50.0003.
    p.Latitude = (mCaptureLatitude + r.Latitude) / 2.0;
    p.Longitude = (mCaptureLongitude + r.Longitude) / 2.0;
    p.Altitude = (mCaptureAltitude + r.Altitude) / 2.0;
    p.BackColour = 0x00FFFFFF;
    p.TextColour = 0;
    p.TextAlignment = 0;
    p.DisplayMode = 0;
    for (std::size_t j = 0; j < p.ReferenceValues.size(); ++j) {
        const int channel = mData.AlternativeValues[j].Source;
        // Scales the raw value of the chosen channel: channel 3, the frequency, with 505 gives
        // 50.5. Sources above 10 have no channel here and give 0.
        p.ReferenceValues[j] = channel <= 10 ? channelRaw(r, channel) * kChannelScale[channel] : 0.0;
    }
    p.Machine = r.Maschine;

    const int layerIndex = mData.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    // The layer setting may point at no existing layer; thickness and temperature are then stored
    // as 0, while the index itself is stored as it is.
    const bool layerValid = layerIndex >= 0 && layerIndex < mData.LayerCount;
    const LayerEntry* layer = layerValid ? &mData.Layers[static_cast<std::size_t>(layerIndex)] : nullptr;
    // A value's position in this list is its position in RollerValues, so an entry inserted here
    // would shift all those after it. The values stay in raw units, and the layer temperature is
    // multiplied by ten to match: 96.5 becomes 965.
    const int32_t values[21] = {0,
                                0,
                                r.Temperatur,
                                r.Geschwindigkeit,
                                r.Frequenz,
                                RecordCompactionMode(r),
                                r.Amplitude,
                                RecordBackward(r) ? 2 : 1,
                                r.ZSW,
                                r.RMV,
                                0,
                                layer ? layer->Thickness : 0,
                                layerIndex,
                                r.Bandagenbreite,
                                mIdentity.DrumDiameterFront,
                                mIdentity.AxleLoadFront,
                                layer ? platform::clampToInteger<int32_t>(layer->DegreeAfterPaver * 10.0) : 0,
                                0,
                                0,
                                0,
                                0};
    // RollerValues must not be longer than the 21 values above. Each is cut to 16 bits by low16.
    for (std::size_t i = 0; i < p.RollerValues.size(); ++i)
        p.RollerValues[i] = low16(values[i]);
    // Handed over last, when all fields of the point are filled.
    CapturePoint().set(p);
}

// Feeds arbitrary bytes through the sentence reader and the handlers without a port or a thread.
// The first byte selects the state: bit 0 online, bit 1 recording, bit 2 a capture request, bit 3
// repaired checksums. A mode of 11 thus means online, recording and repaired.
int FuzzMeterSentences(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    std::vector<unsigned char> bytes(data + 1, data + size);
    // With matching checksums, altered sentences get past the framing and exercise the field
    // handling too.
    if (mode & 8)
        RepairSentenceChecksums(bytes.data(), bytes.size());

    SharedRuntimeState& rt = sharedRuntime();
    // These flags are shared by the whole process, so they are saved here and put back at the end.
    const int32_t online = rt.Online.load();
    const int32_t recording = rt.Recording.load();
    const int32_t capture = rt.CaptureRequest.load();
    rt.Online.store(mode & 1 ? 1 : 0);
    rt.Recording.store(mode & 2 ? 1 : 0);
    rt.CaptureRequest.store(mode & 4 ? 1 : 0);

    // One block for every call (a block is large), brought back to a fresh project's state of what the
    // receiver reads and writes.
    static const auto block = std::make_unique<GlobalDataBlock>();
    block->SettingSlots.applyProjectDefaults();
    block->ReceiverMachine.clear();
    block->MachineCount = 1;
    block->Machines[0] = MachineEntry{};
    block->Machines[0].DrumName = QStringLiteral("unbekannt");
    for (MachineRow& row : block->MachineRows) {
        row.NewestRecord = MeasurementRecord{};
        row.LastInsertedNode = 0;
        row.PositionList.RemoveAll();
    }
    block->LayerCount = 2;
    block->MeasuringPoints.clear();
    RecordQueue queue;
    StatusBlock status;
    SerialReceiver::Options options;
    // A fixed clock makes the same input give the same clock offset on every run.
    options.clock = [] { return platform::OleDateTime(2024, 3, 1, 11, 20, 30); };
    {
        // The receiver is never started; its sentences are handled on the calling thread. The
        // inner block ends its life before the queue is emptied.
        SerialReceiver receiver(*block, queue, status, options);
        // At most 1048576 bytes are read, which bounds the run time and keeps the size within an
        // int.
        const int total = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        int pos = 0;
        SentenceBuffer sentence;
        // The loop relies on ReadSentenceFromMemory moving pos forward, also when it finds no good
        // sentence.
        while (pos < total)
            if (ReadSentenceFromMemory(bytes.data(), total, pos, sentence) == FrameResult::Ok)
                receiver.handleSentence(sentence);
    }
    MeasurementRecord record{};
    while (queue.takeHead(record)) {
    }

    rt.Online.store(online);
    rt.Recording.store(recording);
    rt.CaptureRequest.store(capture);
    return 0;
}
