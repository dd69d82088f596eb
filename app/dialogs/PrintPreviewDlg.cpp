#include "app/dialogs/PrintPreviewDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
//! Room kept for the window manager's title bar and borders, which the dialog's own size leaves out.
const QSize kFrameAllowance(16, 40);
} // namespace

PrintPreviewDlg::PrintPreviewDlg(QPrinter& printer, std::function<void(QPrinter&)> paintPages,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPreviewDlg"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    mPreview = new QPrintPreviewWidget(&printer, this);
    mPreview->setObjectName(QStringLiteral("pages"));
    connect(mPreview, &QPrintPreviewWidget::paintRequested, this,
            [paint = std::move(paintPages)](QPrinter* p) {
                if (p && paint)
                    paint(*p);
            });

    // The framework's preview bar: print, next and previous page, zoom, close.
    mPrint = new QPushButton(QStringLiteral("Drucken..."), this);
    mPrint->setObjectName(QStringLiteral("print"));
    mNext = new QPushButton(QStringLiteral("Nächste Seite"), this);
    mPrevious = new QPushButton(QStringLiteral("Vorherige Seite"), this);
    auto* zoomIn = new QPushButton(QStringLiteral("Vergrößern"), this);
    auto* zoomOut = new QPushButton(QStringLiteral("Verkleinern"), this);
    mClose = new QPushButton(QStringLiteral("Schließen"), this);
    mClose->setObjectName(QStringLiteral("close"));
    mPage = new QLabel(this);
    for (QPushButton* b : {mPrint, mNext, mPrevious, zoomIn, zoomOut, mClose})
        b->setAutoDefault(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(mPrint);
    bar->addWidget(mNext);
    bar->addWidget(mPrevious);
    bar->addWidget(zoomIn);
    bar->addWidget(zoomOut);
    bar->addWidget(mPage);
    bar->addStretch();
    bar->addWidget(mClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(mPreview, 1);

    connect(mPrint, &QPushButton::clicked, this, [this] { done(PrintAnswer); });
    connect(mClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mNext, &QPushButton::clicked, this, [this] {
        mPreview->setCurrentPage(mPreview->currentPage() + 1);
        showPage();
    });
    connect(mPrevious, &QPushButton::clicked, this, [this] {
        mPreview->setCurrentPage(mPreview->currentPage() - 1);
        showPage();
    });
    connect(zoomIn, &QPushButton::clicked, mPreview, [this] { mPreview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, mPreview, [this] { mPreview->zoomOut(); });
    connect(mPreview, &QPrintPreviewWidget::previewChanged, this, &PrintPreviewDlg::showPage);
    mPreview->fitInView();
    // As tall as a page where the screen has room; on a 1024 x 768 or a laptop screen the preview
    // would reach past the bottom edge, with the page cut and the window too tall to move.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() - kFrameAllowance : QSize(900, 1000);
    resize(QSize(900, 1000).boundedTo(room));
}

int PrintPreviewDlg::pageCount() const
{
    return mPreview->pageCount();
}

void PrintPreviewDlg::showPage()
{
    const int count = mPreview->pageCount();
    const int page = mPreview->currentPage();
    mPage->setText(QStringLiteral("Seite %1 von %2").arg(page).arg(count));
    mNext->setEnabled(page < count);
    mPrevious->setEnabled(page > 1);
}
