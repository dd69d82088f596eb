/*
 * Shows the passes over one point as a chart with two axis controls, next to the position, the
 * pass count and a list of values to choose from. Each choice takes the same path through
 * OnSelectKind(): values from the records, colours from the values, a scale from the values and
 * the axis sizes, then a repaint. The paint handler draws from these stored results, so painting
 * needs no new analysis.
 */
#include "app/dialogs/PunktanalyseDlg.h"

#include "app/PlainTexts.h"
#include "app/controls/Achse.h"
#include "app/controls/PaintedArea.h"
#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// [PunktanalyseDlg], entries 385 to 389.
constexpr int kCaption = 385;
constexpr int kLatitude = 386;
constexpr int kLongitude = 387;
constexpr int kPasses = 388;
constexpr int kOk = 389;
constexpr int kPassCaption = TextEntry::FixedWindowTypes + 0; // [Fixierte Ansichten] "UEBERFAHRTEN:"

constexpr int kChartWidth = 480;
constexpr int kChartHeight = 260;

QString text(int entry)
{
    return appTexts().current(entry);
}

} // namespace

// The data block is held by reference and must outlive the dialog; the request is copied, so the
// caller's own may go.
CPunktanalyseDlg::CPunktanalyseDlg(const GlobalDataBlock& data, const PointAnalysisRequest& request,
                                   ModelCallFn callModel, QWidget* parent)
    : QDialog(parent), mData(data), mRequest(request), mCallModel(std::move(callModel))
{
    setObjectName(QStringLiteral("PunktanalyseDlg"));
    setWindowTitle(text(kCaption));
    auto* layout = new QVBoxLayout(this);

    auto* head = new QGridLayout;
    const auto value = [this](const QString& name, const QString& shown) {
        auto* l = new QLabel(shown, this);
        l->setObjectName(name);
        return l;
    };
    head->addWidget(new QLabel(text(kLatitude), this), 0, 0);
    // Seven decimals of a degree of latitude are about a centimetre. asprintf() writes a decimal
    // point whatever the locale, so 48.5 is shown as 48.5000000°.
    head->addWidget(
        mLatitude = value(QStringLiteral("latitude"), QString::asprintf("%.7f°", request.Latitude)), 0, 1);
    head->addWidget(new QLabel(text(kLongitude), this), 1, 0);
    head->addWidget(
        mLongitude = value(QStringLiteral("longitude"), QString::asprintf("%.7f°", request.Longitude)), 1, 1);
    head->addWidget(new QLabel(text(kPasses), this), 2, 0);
    head->addWidget(mPasses = value(QStringLiteral("passes"),
                                    QString::asprintf("%u", unsigned(request.Positions.size()))),
                    2, 1);
    mKinds = new QComboBox(this);
    mKinds->setObjectName(QStringLiteral("kindList"));
    head->addWidget(mKinds, 0, 2, 3, 1, Qt::AlignTop);
    head->setColumnStretch(2, 1);
    layout->addLayout(head);

    mValueAxis = new CAchse(this);
    mValueAxis->setObjectName(QStringLiteral("valueAxis"));
    mPassAxis = new CAchse(this);
    mPassAxis->setObjectName(QStringLiteral("passAxis"));
    mChart = new CPaintedArea(this);
    mChart->setObjectName(QStringLiteral("chart"));
    // The axes grow with the font: with a character cell 8 pixels wide the value axis is 9 * 8 =
    // 72 wide and the pass axis 72 + 480 = 552, the width of both grid columns.
    const QSize cell = mPassAxis->GetCharCellSize(1, 1);
    const int valueWidth = 9 * cell.width();
    mValueAxis->setFixedSize(valueWidth, kChartHeight);
    mChart->setFixedSize(kChartWidth, kChartHeight);
    mPassAxis->setFixedSize(valueWidth + kChartWidth, 3 * cell.height());
    auto* charts = new QGridLayout;
    // Without spacing the axes touch the chart, and the pass axis ends at the chart's right edge.
    charts->setSpacing(0);
    charts->addWidget(mValueAxis, 0, 0);
    charts->addWidget(mChart, 0, 1);
    charts->addWidget(mPassAxis, 1, 0, 1, 2);
    layout->addLayout(charts);
    mChart->PaintHandler = [this](QPainter& p, QSize size) {
        PaintPointAnalysisChart(p, size, mScale, mValues, mColours);
    };

    auto* ok = new QPushButton(text(kOk), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    mKindList = PointAnalysisKinds(mData);
    for (const PointAnalysisKind& k : mKindList)
        mKinds->addItem(k.Text);
    mKinds->setCurrentIndex(PreselectedPointAnalysisKind(mKindList, request.WindowType));
    // Connected after the list is filled and preselected, since adding the first entry to an empty
    // list already changes the index and would compute values for nothing. The direct call that
    // follows makes the first chart, whether or not the preselection changed the index.
    connect(mKinds, &QComboBox::currentIndexChanged, this, [this](int) { OnSelectKind(); });
    OnSelectKind();
    // Captions from the dictionary are shown as they are, never as markup.
    ShowLabelsAsWritten(*this);
}

void CPunktanalyseDlg::OnSelectKind()
{
    const int index = mKinds->currentIndex();
    // The list's rows and mKindList run in step, so the row picks the kind. With no row selected
    // the index is -1 and so is the kind; the chart then gets a zero for each record.
    const int kind = index >= 0 && index < static_cast<int>(mKindList.size())
                         ? mKindList[static_cast<std::size_t>(index)].Kind
                         : -1;
    mValues = kind < 0 ? std::vector<double>(mRequest.Positions.size(), 0.0)
                       : PointAnalysisValues(mData, mRequest.Positions, kind, mCallModel);
    // A kind of -1 is raised to 0 here, so the zeros are coloured as values of kind 0 would be.
    mColours = PointAnalysisColours(mData, std::max(kind, 0), mValues);
    SetupAxes();
    mChart->update();
}

void CPunktanalyseDlg::SetupAxes()
{
    // The sizes are read from the controls, so the constructor has to fix them before its first
    // OnSelectKind(). The scale comes first because the axis contents below and the chart's paint
    // handler both use it.
    mScale = ScalePointAnalysis(mValues, mPassAxis->GetClientSize(), mValueAxis->GetClientSize());
    QString caption = text(kPassCaption);
    // A bar in the dictionary text becomes a space: "A|B" is shown as "A B".
    caption.replace(QLatin1Char('|'), QLatin1Char(' '));
    const PointAnalysisAxes axes =
        PointAnalysisAxesFor(mScale, mPassAxis->GetClientSize(), mValueAxis->GetClientSize(),
                             mPassAxis->GetCharCellSize(1, 1), caption);
    mPassAxis->SetContent(axes.PassLines, axes.PassLabels);
    mValueAxis->SetContent(axes.ValueLines, axes.ValueLabels);
}

QString CPunktanalyseDlg::latitudeText() const
{
    return mLatitude->text();
}
QString CPunktanalyseDlg::longitudeText() const
{
    return mLongitude->text();
}
QString CPunktanalyseDlg::passesText() const
{
    return mPasses->text();
}
