#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

/** \brief Asks for the duration of the endless-loop test of the watchdog (0 to 86400 s, default 0.5).
 *
 * OK ("Ausführen") ends the dialog only with a valid duration; Cancel is the
 * default button. GUI thread.
 */
class CEndlosschleifeDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr double MaxDuration = 86400.0;

    explicit CEndlosschleifeDlg(QWidget* parent = nullptr);

    /** \brief The duration in seconds; read back after OK. */
    double Duration = 0.5;

    /** \brief A duration text read in the C locale, or nothing when it is no number or out of range. */
    static std::optional<double> ParseDuration(const QString& text);

    QLineEdit* durationEdit() const { return mEdit; }

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* mEdit = nullptr;
};

/** \brief The endless-loop command: runs the dialog and, after OK, blocks the calling (GUI) thread for the
 * duration. */
void OnEndlosschleife(QWidget* parent);
