#pragma once

#include <QLineEdit>

#include <cstdint>

/** \brief An edit field whose background the owner switches between white and red. GUI thread. */
class CMyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);

    void SetWhite();
    void SetRed();
    int32_t state() const { return m_state; }

private:
    void applyState();
    int32_t m_state = 0; //!< 1 red, anything else white
};
