/*
 * Runs a replay from the dialog's event loop. OnOK starts or pauses it; each timeout of the timer
 * calls step, which advances the controller, moves the position slider and arms the timer again
 * with the wait it got back, until that wait is negative. OnInitDialog opens the controller for
 * the stored machine before any of this. Sliders moved by the program have their signals blocked,
 * so only the user's moves reach the controller.
 */
#include "app/dialogs/PlayerDlg.h"

#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {
constexpr int kCaption = 81; //!< [Begriffe] DATEN_REPLAY:
const QString kPlayText = QStringLiteral(">");
const QString kPauseText = QStringLiteral("|  |");
} // namespace

CPlayerDlg::CPlayerDlg(GlobalDataBlock& data, ReplayController::Hooks hooks, QWidget* parent)
    : CDorvDialog(parent), mData(data), mReplay(data, std::move(hooks))
{
    setObjectName(QStringLiteral("PlayerDlg"));
    auto* row = new QHBoxLayout(this);
    auto button = [this, row](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    mPlay = button(kPlayText, "play");
    mPosition = new QSlider(Qt::Horizontal, this);
    mPosition->setObjectName(QStringLiteral("position"));
    mPosition->setMinimumWidth(300);
    row->addWidget(mPosition, 1);
    mFaster = button(QStringLiteral("+"), "faster");
    mSlower = button(QStringLiteral("---"), "slower");
    mSpeed = new QSlider(Qt::Vertical, this);
    mSpeed->setObjectName(QStringLiteral("speed"));
    mSpeed->setRange(ReplayController::MinDelay, ReplayController::MaxDelay);
    mSpeed->setFixedHeight(40);
    row->addWidget(mSpeed);
    mMachines = new QComboBox(this);
    mMachines->setObjectName(QStringLiteral("machines"));
    row->addWidget(mMachines);
    mEnd = button(QStringLiteral("X"), "end");

    mTimer = new QTimer(this);
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, [this] { step(); });
    connect(mPlay, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(mFaster, &QPushButton::clicked, this, [this] { OnFaster(); });
    connect(mSlower, &QPushButton::clicked, this, [this] { OnSlower(); });
    connect(mSpeed, &QSlider::sliderReleased, this, [this] { OnSpeedReleased(); });
    // A click beside the handle moves the slider without pressing the handle: the delay is taken on every
    // release of the mouse over the slider, not only the handle's.
    mSpeed->installEventFilter(this);
    connect(mEnd, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(mPosition, &QSlider::valueChanged, this, [this](int v) {
        // While the replay runs the controller owns the position, so slider moves are ignored;
        // OnOK pauses first, then a move counts.
        if (!mReplay.playing())
            mReplay.setPosition(v);
    });
}

void CPlayerDlg::OnInitDialog()
{
    setWindowTitle(appTexts().current(kCaption));
    // A copy under the table's lock: the serial receiver may be completing a drum meanwhile.
    const std::vector<MachineEntry> table = MachineTableCopy(mData);
    const int machines = static_cast<int>(table.size());
    int filter = mData.SettingSlots.intAt(ProjectSettings::CurrentMachine);
    // A stored index outside the table falls back to machine 0: with 3 machines, 5 becomes 0.
    if (filter < 0 || filter >= std::max(machines, 1))
        filter = 0;
    {
        const QSignalBlocker block(mMachines);
        mMachines->clear();
        for (const MachineEntry& e : table)
            mMachines->addItem(e.DrumName + QStringLiteral(" - ") + e.VehicleType);
        // With an empty table the filter is 0 but the box has no entry to select, hence -1.
        mMachines->setCurrentIndex(filter < mMachines->count() ? filter : -1);
    }
    // Connected after the fill, so only later choices reach OnSelectMachine, which writes them to
    // the project settings.
    connect(mMachines, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelectMachine(i); });

    mReplay.open(static_cast<uint8_t>(filter));
    mSpeed->setValue(ReplayController::MinDelay);
    const int steps = mReplay.steps();
    mPosition->setRange(0, steps);
    mPosition->setValue(0);
    // Ticks and page step divide the range into about 20 parts: 45 steps give a spacing of 2.
    // Below 20 steps the integer division would give 0.
    if (steps > 20) {
        mPosition->setTickInterval(steps / 20);
        mPosition->setPageStep(steps / 20);
        mPosition->setTickPosition(QSlider::TicksBelow);
    }
}

void CPlayerDlg::OnOK()
{
    if (mReplay.playing()) {
        mReplay.pause();
        // A timeout still pending would otherwise call step after the pause.
        mTimer->stop();
        showStopped();
        return;
    }
    // Playing starts where the handle stands, so the position is set before play().
    mReplay.setPosition(mPosition->value());
    mPlay->setText(kPauseText);
    mReplay.play();
    // A wait of 0 lets this click finish first; the first step then comes from the event loop.
    mTimer->start(0);
}

void CPlayerDlg::step()
{
    const int wait = mReplay.advance();
    {
        // Keeps the valueChanged handler from handing the shown position back as a user's move,
        // whatever playing() reports by now.
        const QSignalBlocker block(mPosition);
        mPosition->setValue(mReplay.position());
    }
    if (wait < 0) {
        showStopped();
        return;
    }
    mTimer->start(wait);
}

void CPlayerDlg::showStopped()
{
    mPlay->setText(kPlayText);
}

void CPlayerDlg::OnFaster()
{
    mReplay.faster();
    showDelay();
}

void CPlayerDlg::OnSlower()
{
    mReplay.slower();
    showDelay();
}

void CPlayerDlg::showDelay()
{
    const QSignalBlocker block(mSpeed);
    mSpeed->setValue(mReplay.delay());
}

void CPlayerDlg::OnSpeedReleased()
{
    mReplay.setDelay(mSpeed->value());
}

bool CPlayerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mSpeed && event->type() == QEvent::MouseButtonRelease)
        OnSpeedReleased();
    // The base class decides whether the event goes on to the slider; the delay is taken either
    // way.
    return CDorvDialog::eventFilter(watched, event);
}

void CPlayerDlg::OnSelectMachine(int index)
{
    // Qt reports -1 when nothing is selected; as uint8_t that would turn into 255.
    if (index < 0)
        return;
    mReplay.setMachineFilter(static_cast<uint8_t>(index));
    mData.SettingSlots.setInt(ProjectSettings::CurrentMachine, index);
}

void CPlayerDlg::OnCancel()
{
    // Stopped before finish(), so that no step can run on a finished replay.
    mTimer->stop();
    mReplay.finish();
    // Calls the base class on purpose: this class's own reject() leads back here and would recurse
    // without end.
    CDorvDialog::reject();
}

void CPlayerDlg::reject()
{
    OnCancel(); // Escape and the close button end the replay like "X"
}
