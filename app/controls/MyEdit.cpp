/*
 * Gives a line edit the white or red background of its state, through the helper shared with the
 * combo box.
 */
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
    ApplyStateBackground(*this, m_state);
}
