#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

/** \brief A text field that paints its own background and text colour (colours as 0x00BBGGRR).
 *
 * The setters only store and, when asked, schedule a repaint; they never
 * paint at once. GUI thread.
 */
class CColorLabel : public QWidget
{
    Q_OBJECT
public:
    explicit CColorLabel(QWidget* parent = nullptr);

    void SetText(const QString& text, bool redraw);
    void SetBackgroundColor(uint32_t color, bool redraw);
    void SetTextColor(uint32_t color, bool redraw);
    uint32_t GetBackgroundColor() const { return m_backColor; }
    uint32_t GetTextColor() const { return m_textColor; }
    /** \brief Makes the label a colour box that reports a left click as `clicked` (off by default). */
    void SetNotify(bool notify) { m_notify = notify; }
    QString text() const { return m_text; }

    uint32_t m_format; //!< layout of the text (`DrawFormat`); owners set it directly

Q_SIGNALS:
    //! A left click on a label with the notify style.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    uint32_t m_backColor;
    uint32_t m_textColor;
    bool m_notify = false;
};
