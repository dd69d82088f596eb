#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

#include <cstdint>

/** \brief A push button that draws its own three-dimensional frame and its dictionary caption.
 *
 * The colours are the style's at construction. GUI thread.
 */
class CMyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CMyButton(QWidget* parent = nullptr);

    /** \brief Stores the caption; does not repaint. */
    void SetText(const QString& caption) { m_caption = caption; }
    QString caption() const { return m_caption; }

    uint32_t m_format; //!< layout of the caption (`DrawFormat`)

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_highlight;
    QColor m_darkShadow;
    QColor m_shadow;
    QColor m_face;
    QColor m_textColor;
    QColor m_grayTextColor;
    QFont m_font;
    QString m_caption;
};
