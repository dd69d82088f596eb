/*
 * Colours a field's background by its state through the palette, for the combo box here and for
 * other widgets handed to ApplyStateBackground. SetWhite and SetRed store the state first, because
 * applyState reads it from m_state.
 */
#include "app/controls/MyComboBox.h"

QColor StateBackground(int32_t state)
{
    return state == 1 ? QColor(0xFF, 0x00, 0x00) : QColor(0xFF, 0xFF, 0xFF);
}

void ApplyStateBackground(QWidget& widget, int32_t state)
{
    // Every role a style may paint the field with gets the state's colour, also when read-only.
    QPalette pal = widget.palette();
    const QColor c = StateBackground(state);
    // Setting all three groups keeps the colour when the field is disabled or its window is
    // inactive.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            pal.setColor(group, role, c);
    widget.setPalette(pal);
    // Draws at once instead of waiting for the event loop.
    widget.repaint();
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
    ApplyStateBackground(*this, m_state);
}
