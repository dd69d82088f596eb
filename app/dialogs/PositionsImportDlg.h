#pragma once

#include "analysis/MeasuringPointTable.h"
#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

/** \brief The import of measuring points from a text table: the source file, the first data line, the field
 * each column fills, and the layer and machine every point gets.
 *
 * The caller sets the job-site folder and the proposed source path, runs
 * it, and after OK reads the source text, the first data line, the
 * assignment, the layer and the machine. The assignment is remembered per
 * job site in "Settings/MP_Import.txt". A source that cannot be read, is
 * too large or is no text is refused with a message; the dialog stays as it
 * was. GUI thread.
 */
class CPositionsImportDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CPositionsImportDlg(QWidget* parent = nullptr);

    QString m_siteFolder;
    QString m_sourcePath;
    QString m_sourceText;
    int32_t m_firstDataLine = 0;
    int32_t m_firstColumn = 0;
    MeasuringPointTable::Mapping m_mapping = MeasuringPointTable::IdentityMapping();
    int32_t m_layer = 0;
    int32_t m_machine = 0;

    /** \brief "...": asks for a source file and reads it. */
    void OnBrowse();
    /** \brief Reads a source file; false (a message shown, nothing changed) when it cannot be taken. */
    bool takeSource(const QString& path);
    /** \brief Column list k now shows field `item` (0: none). */
    void OnSelectColumnField(int k, int item);
    void OnImportieren();

    QComboBox* columnList(int k) const { return mFields[static_cast<std::size_t>(k)]; }
    QLabel* columnText(int k) const { return mTexts[static_cast<std::size_t>(k)]; }
    QPushButton* importButton() const { return mImport; }
    QPushButton* browseButton() const { return mBrowse; }
    QComboBox* layerList() const { return mLayers; }
    QComboBox* machineList() const { return mMachines; }
    void stepFirstLine(int delta);
    void stepFirstColumn(int delta);

    //! The mapping file of a job site.
    static QString MappingPath(const QString& siteFolder);

protected:
    void OnInitDialog() override;

private:
    void ShowColumns();

    QLabel* mPath = nullptr;
    QPushButton* mBrowse = nullptr;
    QLabel* mFirstLine = nullptr;
    std::array<QLabel*, 4> mNumbers{};
    std::array<QLabel*, 4> mTexts{};
    std::array<QComboBox*, 4> mFields{};
    QComboBox* mLayers = nullptr;
    QComboBox* mMachines = nullptr;
    QPushButton* mImport = nullptr;
    bool mFilling = false;
};
