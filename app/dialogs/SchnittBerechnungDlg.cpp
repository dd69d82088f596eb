/*
 * Computes a cross section in slices on the GUI thread and shows the progress. A chain of timers
 * carries the work: ComputeCrossSection() creates the computation, collectPixels() begins it,
 * firstSample() times sample 0, and nextSamples() does the rest in batches until done() finishes
 * it and closes the dialog. Between slices the event loop runs, so the window can repaint and take
 * clicks. A cancel only sets a flag, which nextSamples() acts on.
 */
#include "app/dialogs/SchnittBerechnungDlg.h"

#include "app/Watchdog.h"
#include "texts/TextTable.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kCancelText = 535; // [SchnittBerechnenDlg] TASTE_ABBRECHEN:
constexpr int kCollecting = 536; // STEP_KOORDINATEN_SAMMELN:
constexpr int kComputing = 537;  // STEP_DATEN_BERECHNEN:
constexpr int kCaption = 538;    // FENSTER_NAME:
constexpr int kStartDelayMs = 100;
constexpr int kPauseMs = 50;
constexpr int kSamplesPerStep = 4;
} // namespace

CSchnittBerechnungDlg::CSchnittBerechnungDlg(QWidget* parent) : CDorvDialog(parent)
{
    mStep = new QLabel(this);
    mStep->setAlignment(Qt::AlignCenter);
    mStep->setTextFormat(Qt::PlainText); // a dictionary text, never markup
    mStep->setObjectName(QStringLiteral("step"));
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("progress"));
    mProgress->setTextVisible(false);
    mCancelButton = new QPushButton(this);
    mCancelButton->setObjectName(QStringLiteral("cancel"));
    mCancelButton->setAutoDefault(false);
    connect(mCancelButton, &QPushButton::clicked, this, &CSchnittBerechnungDlg::OnCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mStep);
    layout->addWidget(mProgress);
    layout->addLayout(buttons);
    resize(360, 120);

    mStartTimer = new QTimer(this);
    mStartTimer->setSingleShot(true);
    connect(mStartTimer, &QTimer::timeout, this, &CSchnittBerechnungDlg::ComputeCrossSection);
    AnnounceBudget = [](uint32_t seconds) { WatchdogBudget(seconds); };
}

CSchnittBerechnungDlg::~CSchnittBerechnungDlg() = default;

void CSchnittBerechnungDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kCaption));
    mCancelButton->setText(t.current(kCancelText));
    mStep->setText(t.current(kCollecting));
    mProgress->setRange(0, 3);
    mProgress->setValue(0);
    // The delay gives the dialog time to appear before the first slice occupies the thread.
    mStartTimer->start(kStartDelayMs);
}

void CSchnittBerechnungDlg::OnCancel()
{
    mCancel = true;
}

void CSchnittBerechnungDlg::reject()
{
    // Escape asks the computation to stop; the dialog closes when it has.
    OnCancel();
    // Both tests are needed: during the start delay mRunning is still false, yet the timer is
    // about to start the work.
    if (!mRunning && !mStartTimer->isActive())
        QDialog::reject();
}

void CSchnittBerechnungDlg::closeEvent(QCloseEvent* event)
{
    OnCancel();
    // The window stays open while timers of the chain are pending; done() closes it once the
    // computation is finished.
    event->ignore();
}

void CSchnittBerechnungDlg::ComputeCrossSection()
{
    // A second start during a run would replace the computation that the pending timers go on
    // using.
    if (mRunning || !Section)
        return;
    mRunning = true;
    mCancel = false; // a cancel before the start does not count
    mStep->setText(appTexts().current(kCollecting));
    mProgress->setRange(0, 3);
    mProgress->setValue(0);
    // Nothing has been timed yet, so the steps up to the first sample get a fixed 60 seconds;
    // firstSample() then announces an estimate.
    if (AnnounceBudget)
        AnnounceBudget(60);
    mComputation = std::make_unique<CrossSection>(*Section, Input);
    mProgress->setValue(1);
    QTimer::singleShot(0, this, &CSchnittBerechnungDlg::collectPixels);
}

void CSchnittBerechnungDlg::collectPixels()
{
    mProgress->setValue(2);
    mComputation->begin();
    mProgress->setValue(3);
    QTimer::singleShot(kPauseMs, this, &CSchnittBerechnungDlg::firstSample);
}

void CSchnittBerechnungDlg::firstSample()
{
    mStep->setText(appTexts().current(kComputing));
    const int count = mComputation->count();
    mProgress->setRange(0, count);
    mProgress->setValue(0);
    QElapsedTimer clock;
    clock.start();
    mComputation->computeSample(0);
    // The time is cut to whole seconds and one is added, so the estimate lies above the measured
    // time: 2.7 s gives 2 + 1 = 3, and 200 samples give 600 s. The cap of 4.0e9 keeps the product
    // within the range of uint32_t.
    const double seconds = std::floor(static_cast<double>(clock.elapsed()) / 1000.0);
    if (AnnounceBudget)
        AnnounceBudget(static_cast<uint32_t>(std::min((seconds + 1.0) * count, 4.0e9)));
    mNext = 1;
    QTimer::singleShot(0, this, &CSchnittBerechnungDlg::nextSamples);
}

void CSchnittBerechnungDlg::nextSamples()
{
    const int count = mComputation->count();
    // Sample 0 is already done, so the batches are 1 to 4, 5 to 8 and so on; with 10 samples the
    // last batch holds only sample 9.
    for (int n = 0; n < kSamplesPerStep && mNext < count; ++n) {
        if (mCancel) {
            done(true);
            return;
        }
        mProgress->setValue(mNext);
        mComputation->computeSample(mNext);
        ++mNext;
        if (mNext % kSamplesPerStep == 1) // the sample just computed had an index divisible by 4
            break;
    }
    // Tested before the end of the samples, so a cancel noticed after the last one still counts as
    // a cancel.
    if (mCancel) {
        done(true);
        return;
    }
    if (mNext >= count) {
        done(false);
        return;
    }
    QTimer::singleShot(0, this, &CSchnittBerechnungDlg::nextSamples);
}

// The bool parameter makes this an overload, not an override, of QDialog::done(int), which
// accept() goes on to call. The dialog accepts after a cancel too; the difference is passed to
// finish().
void CSchnittBerechnungDlg::done(bool cancelled)
{
    mComputation->finish(cancelled);
    if (AnnounceBudget)
        AnnounceBudget(0);
    mRunning = false;
    accept();
}
