#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/** \brief The print selection dialog: scale, range, information page, cover and closing pages, printer
 * setup.
 *
 * The caller sets the members, runs it, and reads them back after it ended
 * with `Accepted` (the preview button); Cancel changes nothing. On opening
 * it makes sure the cover and closing documents exist in the cover folder
 * and enables their boxes only when they do. When no printer was chosen
 * yet, the printer setup opens by itself as soon as the dialog shows.
 * GUI thread.
 */
class CFensterDruckenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CFensterDruckenDlg(QWidget* parent = nullptr);

    int32_t Range = 1;     //!< 1 the current window, 2 the whole project
    QString CaptionSuffix; //!< the name of the type the printed window shows
    int32_t Scale = 200;
    bool Cover = false;
    bool Closing = false;
    bool ProjectInformation = false;
    QString PrinterName; //!< the printer chosen so far; empty opens the setup at once
    //! Runs the printer setup and returns the chosen printer's name (also when the setup was cancelled).
    std::function<QString()> RunPrinterSetup;

    /** \brief The folder of the cover and closing documents: the profile value "PrintView". */
    static QString CoverFolder();
    /** \brief A document of the cover folder ("frontcover.doc", "backcover.doc"); empty without a folder. */
    static QString CoverDocument(const QString& name);

    void OnDruckeinrichtung();
    void OnDruckvorschau();
    void OnAktuellesFenster();
    void OnGesamtesProjekt();

    QLineEdit* scaleEdit() const { return mScale; }
    QCheckBox* coverBox() const { return mCover; }
    QCheckBox* closingBox() const { return mClosing; }
    QCheckBox* informationBox() const { return mInformation; }
    QRadioButton* windowButton() const { return mWindow; }
    QRadioButton* projectButton() const { return mProject; }
    QPushButton* previewButton() const { return mPreview; }
    QPushButton* setupButton() const { return mSetup; }

protected:
    void OnInitDialog() override;

private:
    QCheckBox* mMarking = nullptr;
    QCheckBox* mInformation = nullptr;
    QCheckBox* mCover = nullptr;
    QCheckBox* mClosing = nullptr;
    QLineEdit* mScale = nullptr;
    QPushButton* mSetup = nullptr;
    QPushButton* mPreview = nullptr;
    QPushButton* mCancel = nullptr;
    QRadioButton* mWindow = nullptr;
    QRadioButton* mProject = nullptr;
    QList<QWidget*> mLabelled; //!< the controls in the order of their texts
};
