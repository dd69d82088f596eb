#pragma once

#include "analysis/ReplayController.h"
#include "app/dialogs/DorvDialog.h"

class QComboBox;
class QPushButton;
class QSlider;
class QTimer;

/** \brief The replay bar: play/pause, position, speed and the machine to follow.
 *
 * The dialog draws nothing: it moves the record cursor through its
 * `ReplayController` and the render thread paints the records before it.
 * A single-shot timer runs the replay step by step (the wait between steps
 * is the timer's interval), so pausing and closing are ordinary clicks in
 * the dialog's own event loop. GUI thread.
 */
class CPlayerDlg : public CDorvDialog
{
    Q_OBJECT
public:
    CPlayerDlg(GlobalDataBlock& data, ReplayController::Hooks hooks, QWidget* parent = nullptr);

    ReplayController& controller() { return mReplay; }
    QPushButton* playButton() const { return mPlay; }
    QPushButton* fasterButton() const { return mFaster; }
    QPushButton* slowerButton() const { return mSlower; }
    QPushButton* endButton() const { return mEnd; }
    QSlider* positionSlider() const { return mPosition; }
    QSlider* speedSlider() const { return mSpeed; }
    QComboBox* machineList() const { return mMachines; }

    void OnOK();
    void OnFaster();
    void OnSlower();
    void OnSpeedReleased();
    void OnSelectMachine(int index);
    void OnCancel();

protected:
    void OnInitDialog() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();
    void showStopped();
    void showDelay();

    GlobalDataBlock& mData;
    ReplayController mReplay;
    QPushButton* mPlay = nullptr;
    QPushButton* mFaster = nullptr;
    QPushButton* mSlower = nullptr;
    QPushButton* mEnd = nullptr;
    QSlider* mPosition = nullptr;
    QSlider* mSpeed = nullptr;
    QComboBox* mMachines = nullptr;
    QTimer* mTimer = nullptr;
};
