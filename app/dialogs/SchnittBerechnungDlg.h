#pragma once

#include "analysis/CrossSection.h"
#include "app/dialogs/DorvDialog.h"

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <memory>

class CDorvView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/** \brief The progress dialog of the cross-section computation.
 *
 * Starts the computation by its own timer once it is shown and runs it in
 * small steps from the event loop (never a nested loop): the line's pixels
 * first, then the samples, returning to the event loop after every fourth
 * sample so that the window stays responsive and "Abbrechen" is seen.
 * Cancel, Escape and closing only raise the cancel flag; the dialog closes
 * with OK once the computation has stopped, a cancelled one leaving no
 * samples. Watchdog budgets are announced from the time the first sample
 * took. GUI thread.
 */
class CSchnittBerechnungDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CSchnittBerechnungDlg(QWidget* parent = nullptr);
    ~CSchnittBerechnungDlg() override;

    int WindowIndex = 0;            //!< the map window the line was drawn in
    CDorvView* View = nullptr;      //!< not owned
    SectionData* Section = nullptr; //!< where the samples go; not owned
    CrossSection::Input Input;      //!< the line in the window's pixels and the look-ups
    std::function<void(uint32_t seconds)>
        AnnounceBudget; //!< the watchdog budget; default the watchdog client

    /** \brief Starts the computation (what the dialog's timer does once it is shown). */
    void ComputeCrossSection();
    /** \brief Raises the cancel flag; the computation stops after the sample it is working on. */
    void OnCancel();

    bool cancelled() const { return mCancel; }
    bool running() const { return mRunning; }
    QLabel* stepText() const { return mStep; }
    QProgressBar* progress() const { return mProgress; }
    QPushButton* cancelButton() const { return mCancelButton; }

    void reject() override;

protected:
    void OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void collectPixels();
    void firstSample();
    void nextSamples();
    void done(bool cancelled);

    QLabel* mStep = nullptr;
    QProgressBar* mProgress = nullptr;
    QPushButton* mCancelButton = nullptr;
    QTimer* mStartTimer = nullptr;
    std::unique_ptr<CrossSection> mComputation;
    int mNext = 0;
    bool mCancel = false;
    bool mRunning = false;
};
