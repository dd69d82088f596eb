#include "app/controls/MyEdit.h"

#include "app/controls/MyComboBox.h"

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAutoFillBackground(true);
    applyState();
}

void CMyEdit::SetWhite()
{
    m_state = 0;
    applyState();
}

void CMyEdit::SetRed()
{
    m_state = 1;
    applyState();
}

void CMyEdit::applyState()
{
    // Every role a style may paint the field with gets the state's colour, also when read-only.
    QPalette pal = palette();
    const QColor c = StateBackground(m_state);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            pal.setColor(group, role, c);
    setPalette(pal);
    repaint();
}
