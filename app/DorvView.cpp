#include "app/DorvView.h"

CDorvView::CDorvView(CDorvApp* app, CDorvDoc* doc, QWidget* parent) : QWidget(parent), App(app), mDoc(doc)
{
    setObjectName(QStringLiteral("DorvView"));
}

CDorvView::~CDorvView() = default;

void CDorvView::OnInitialUpdate()
{
}
