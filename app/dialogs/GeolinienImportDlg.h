#pragma once

#include "app/dialogs/DorvDialog.h"
#include "planning/GeolineImport.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class CColorLabel;
class QComboBox;
class QLabel;
class QPushButton;

/** \brief The geoline import dialog: a column text file of any layout into the geoline library.
 *
 * The user picks the source, steps to the first data line, pages through
 * the columns and gives four of them their roles, chooses the coordinate
 * system and types a name; "Importieren" copies the file into the library
 * folder as "<name>.hgl" and writes "<name>.hdr". Only that button ends the
 * dialog with OK; Enter, Escape, the close box and "Abbrechen" import
 * nothing. The work is `GeolineImport`'s. GUI thread, modal.
 */
class CGeolinienImportDlg : public CDorvDialog
{
    Q_OBJECT
public:
    //! Asks for the source file with the current path as the initial name; empty when cancelled.
    using ChooseFile = std::function<QString(const QString& current)>;
    //! Edits a coordinate-system block; true after OK.
    using ChooseSystem = std::function<bool(KSN& block)>;
    //! Asks for a text with a title and a proposal; nothing when cancelled.
    using AskText = std::function<std::optional<QString>(const QString& title, const QString& proposal)>;

    explicit CGeolinienImportDlg(const QString& libraryFolder, QWidget* parent = nullptr);

    ChooseFile ChooseSourceFile; //!< a file dialog when not set
    ChooseSystem ChooseCoordinateSystem;
    AskText AskTargetName; //!< the text-input dialog when not set

    GeolineImport& work() { return mWork; }

    // The buttons' handlers.
    void OnSource();
    void OnFirstLineDown();
    void OnFirstLineUp();
    void OnColumnsLeft();
    void OnColumnsRight();
    void OnContentChanged(int list);
    void OnCoordinateSystem();
    void OnTarget();
    void OnImport();

    QPushButton* button(int id) const;
    QComboBox* contentList(int k) const { return mContents[static_cast<std::size_t>(k)]; }
    CColorLabel* columnText(int k) const { return mColumnTexts[static_cast<std::size_t>(k)]; }
    QLabel* columnHeader(int k) const { return mColumnHeaders[static_cast<std::size_t>(k)]; }
    CColorLabel* sourceLabel() const { return mSource; }
    CColorLabel* targetLabel() const { return mTarget; }
    QLabel* firstLineLabel() const { return mFirstLine; }

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateControls();

    GeolineImport mWork;
    QString mColumnWord;
    QString mPromptTitle;
    bool mUpdating = false;
    QLabel* mSourceCaption = nullptr;
    CColorLabel* mSource = nullptr;
    QLabel* mFirstLineCaption = nullptr;
    QLabel* mFirstLine = nullptr;
    std::array<QLabel*, 4> mColumnHeaders{};
    std::array<CColorLabel*, 4> mColumnTexts{};
    std::array<QComboBox*, 4> mContents{};
    QLabel* mTargetCaption = nullptr;
    CColorLabel* mTarget = nullptr;
    QPushButton* mSourceButton = nullptr;
    QPushButton* mLineDown = nullptr;
    QPushButton* mLineUp = nullptr;
    QPushButton* mColumnsLeft = nullptr;
    QPushButton* mColumnsRight = nullptr;
    QPushButton* mSystem = nullptr;
    QPushButton* mTargetButton = nullptr;
    QPushButton* mImport = nullptr;
    QPushButton* mCancel = nullptr;
};
