#pragma once

#include <QComboBox>

#include <cstdint>

/** \brief A combo box whose background the owner switches between white and red. GUI thread. */
class CMyComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr);

    void SetWhite();
    void SetRed();
    int32_t state() const { return m_state; }

private:
    void applyState();
    int32_t m_state = 0; //!< 1 red, anything else white
};

/** \brief The background a state shows: red for 1, white for every other value. */
QColor StateBackground(int32_t state);
/** \brief Paints a field's background in the colour of its state (every role a style may use). */
void ApplyStateBackground(QWidget& widget, int32_t state);
