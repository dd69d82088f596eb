#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

/** \brief A group frame with its caption set into the top edge; the interior is not painted. GUI thread. */
class CRahmen : public QWidget
{
    Q_OBJECT
public:
    explicit CRahmen(QWidget* parent = nullptr);

    /** \brief Stores the caption with one blank before and after it; does not repaint. */
    void SetCaption(const QString& text) { m_caption = QStringLiteral(" %1 ").arg(text); }
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_highlight;
    QColor m_shadow;
    QColor m_textColor;
    QColor m_backColor;
    QFont m_font;
};
