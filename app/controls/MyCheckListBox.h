#pragma once

#include <QColor>
#include <QFont>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

/** \brief One row of the check list: flags, the owner's value and one text per column. */
struct CheckListRow
{
    int32_t enabled = 1;
    int32_t checked = 0;
    int32_t hasCheckBox = 1;
    int32_t data = 0;
    QStringList texts;
};

/** \brief The horizontal extent of one column (left inclusive, right exclusive). */
struct CheckListColumn
{
    int32_t left = 0;
    int32_t right = 0;
};

/** \brief A list that shows a small table: a check box per row, one text per column, greyed rows.
 *
 * It keeps its own highlighted row, which never moves onto a disabled row.
 * Rows are never sorted: a row's index is its list index. GUI thread.
 */
class CMyCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit CMyCheckListBox(QWidget* parent = nullptr);
    ~CMyCheckListBox() override;

    void ResetContent();
    void SetColumnCount(int count);
    void SetColumnRange(int column, int left, int right);
    int AddRow(int enabled, int checked, int data, int hasCheckBox);
    void SetCellText(int row, int column, const QString& text);
    int GetCheck(int row) const;
    int GetSelectedData() const;
    /** \brief Follows the list's selection unless it lies on a disabled row. */
    void OnSelChange();
    void ToggleSelectedCheck();

    /** \brief Height of every row in pixels. */
    int itemHeight() const;
    /** \brief Draws one row into a painter (the owner-draw entry). */
    void DrawItem(QPainter& painter, int index, const QRect& rect);

    std::function<void(Qt::KeyboardModifiers, QPoint)> m_rightClickHandler;
    //! Told the row whose check the user toggled, after the toggle.
    std::function<void(int row)> m_checkHandler;
    uint32_t m_format; //!< layout of the cell texts (`DrawFormat`)
    int32_t m_columnCount = 1;
    std::vector<CheckListRow> m_rows;
    std::vector<CheckListColumn> m_columns;
    QRect m_checkRect; //!< check box of the highlighted row, recorded when it is drawn
    QFont m_font;
    QColor m_textColor{0, 0, 0};
    QColor m_grayTextColor{0xAA, 0xAA, 0xAA};
    QColor m_selectColor{0xB4, 0xB4, 0xFF};
    QColor m_backColor{0xFF, 0xFF, 0xFF};
    int32_t m_highlighted = -1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void repaintRows();
};
