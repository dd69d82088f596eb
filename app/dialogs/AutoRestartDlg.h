#pragma once

#include <QDialog>

class QLabel;
class QTimer;

/** \brief The two-second "Auto Restart" notice shown when a program restarted by the watchdog resumes
 * recording.
 *
 * A captionless popup with one centred text; it closes itself (as Cancel)
 * after 2 s. The caller sets the text before running it. GUI thread.
 */
class CAutoRestartDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ShowMs = 2000;

    explicit CAutoRestartDlg(QWidget* parent = nullptr);

    /** \brief The text to show (set before the dialog runs). */
    QString Text;

    QString shownText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* mLabel = nullptr;
    QTimer* mTimer = nullptr;
};

/** \brief The auto-restart command: shows the notice with the current text of the auto-restart message. GUI
 * thread. */
void OnAutoRestart(QWidget* parent);
