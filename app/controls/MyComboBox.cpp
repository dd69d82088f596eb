#include "app/controls/MyComboBox.h"

QColor StateBackground(int32_t state)
{
    return state == 1 ? QColor(0xFF, 0x00, 0x00) : QColor(0xFF, 0xFF, 0xFF);
}

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent)
{
    setAutoFillBackground(true);
    applyState();
}

void CMyComboBox::SetWhite()
{
    m_state = 0;
    applyState();
}

void CMyComboBox::SetRed()
{
    m_state = 1;
    applyState();
}

void CMyComboBox::applyState()
{
    QPalette pal = palette();
    const QColor c = StateBackground(m_state);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            pal.setColor(group, role, c);
    setPalette(pal);
    repaint();
}
