#pragma once

#include "core/PointAnalysisRequest.h"
#include "mapview/CellModel.h"
#include "mapview/PointAnalysis.h"

#include <QDialog>

#include <vector>

class CAchse;
class CPaintedArea;
class QComboBox;
class QLabel;
struct GlobalDataBlock;

/** \brief Point analysis: every pass over the clicked point as a chart of the chosen value. GUI thread.
 *
 * Reads the project's records and calls the model for the degree of
 * compaction; changes nothing in the project.
 */
class CPunktanalyseDlg : public QDialog
{
    Q_OBJECT
public:
    /** \brief The analysis of `request` (its point, window type and records, newest first). */
    CPunktanalyseDlg(const GlobalDataBlock& data, const PointAnalysisRequest& request, ModelCallFn callModel,
                     QWidget* parent = nullptr);

    /** \brief The value list's selection changed: values, colours, axes and chart anew. */
    void OnSelectKind();

    QComboBox* kindList() const { return mKinds; }
    CPaintedArea* chart() const { return mChart; }
    CAchse* valueAxis() const { return mValueAxis; }
    CAchse* passAxis() const { return mPassAxis; }
    const std::vector<double>& values() const { return mValues; }
    const std::vector<PointAnalysisKind>& kinds() const { return mKindList; }
    QString latitudeText() const;
    QString longitudeText() const;
    QString passesText() const;

private:
    void SetupAxes();

    const GlobalDataBlock& mData;
    PointAnalysisRequest mRequest;
    ModelCallFn mCallModel;
    std::vector<PointAnalysisKind> mKindList;
    std::vector<double> mValues;
    std::vector<uint32_t> mColours;
    PointAnalysisScale mScale;

    QLabel* mLatitude = nullptr;
    QLabel* mLongitude = nullptr;
    QLabel* mPasses = nullptr;
    QComboBox* mKinds = nullptr;
    CPaintedArea* mChart = nullptr;
    CAchse* mValueAxis = nullptr;
    CAchse* mPassAxis = nullptr;
};
