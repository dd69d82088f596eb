/*
 * Shows a small table in a list widget whose items stay empty: the texts, flags and values drawn
 * lie in m_rows, one entry per list item. The delegate hands each row's painting back to DrawItem,
 * which reads m_rows, m_columns and the list's own highlight. A change of the current row reaches
 * OnSelChange, which decides whether the highlight follows. SetColumnCount empties the texts of
 * existing rows and resets the column ranges, so it has to come before SetColumnRange and
 * SetCellText. ResetContent also drops the columns, so no text is drawn until SetColumnCount runs
 * again.
 */
#include "app/controls/MyCheckListBox.h"

#include "core/DrawTextFormat.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

/** Hands the painting of every row to the list itself. */
class RowDelegate final : public QStyledItemDelegate
{
public:
    // The list is also the QObject parent, so it deletes the delegate and mList stays valid for
    // the delegate's lifetime.
    explicit RowDelegate(CMyCheckListBox* list) : QStyledItemDelegate(list), mList(list) {}

    // Passes on only the row number and the rectangle. The selected state in the style option is
    // ignored, so the colour of a row depends on m_highlighted alone.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        mList->DrawItem(*painter, index.row(), option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(mList->viewport()->width(), mList->itemHeight());
    }

private:
    CMyCheckListBox* mList;
};

} // namespace

CMyCheckListBox::CMyCheckListBox(QWidget* parent)
    : QListWidget(parent), m_format(DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine),
      m_font(ControlFont(11))
{
    // The view does not take ownership of a delegate; the parent passed to its constructor does.
    setItemDelegate(new RowDelegate(this));
    // Holds because sizeHint gives every row the same itemHeight; rows of different heights would
    // be laid out wrongly.
    setUniformItemSizes(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, &CMyCheckListBox::OnSelChange);
}

CMyCheckListBox::~CMyCheckListBox() = default;

int CMyCheckListBox::itemHeight() const
{
    return QFontMetrics(font()).height() + 4;
}

void CMyCheckListBox::ResetContent()
{
    {
        // With the signals blocked, clearing the items does not run OnSelChange while m_rows still
        // holds the old rows.
        const QSignalBlocker block(this);
        clear();
    }
    m_rows.clear();
    m_columns.clear();
}

void CMyCheckListBox::SetColumnCount(int count)
{
    // A count below 1 becomes 1, which also keeps the divisions below from dividing by zero.
    m_columnCount = count < 1 ? 1 : count;
    for (CheckListRow& row : m_rows) {
        row.texts = QStringList();
        for (int j = 0; j < m_columnCount; ++j)
            row.texts.append(QString());
    }
    m_columns.assign(static_cast<std::size_t>(m_columnCount), CheckListColumn{});
    const int w = viewport()->width();
    const int h = itemHeight();
    // One row height stays free on each side; the left one holds the check box. A viewport of 300
    // and rows of 20 leave 260, so two columns get 20 to 150 and 150 to 280. The widths are fixed
    // here and do not follow a later resize.
    const int a = w - 2 * h;
    for (int j = 0; j < m_columnCount; ++j) {
        // Multiplying before dividing gives neighbouring columns the same edge, so rounding leaves
        // no gap between them.
        m_columns[static_cast<std::size_t>(j)].left = h + a * j / m_columnCount;
        m_columns[static_cast<std::size_t>(j)].right = h + a * (j + 1) / m_columnCount;
    }
}

void CMyCheckListBox::SetColumnRange(int column, int left, int right)
{
    // A range can be set only for a column that SetColumnCount has created; others are ignored.
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    m_columns[static_cast<std::size_t>(column)] = {left, right};
}

int CMyCheckListBox::AddRow(int enabled, int checked, int data, int hasCheckBox)
{
    {
        const QSignalBlocker block(this);
        addItem(QString());
    }
    const int index = count() - 1;
    // Items and m_rows grow together, so the returned index is valid in both.
    m_rows.resize(static_cast<std::size_t>(count()));
    CheckListRow& row = m_rows[static_cast<std::size_t>(index)];
    row.enabled = enabled;
    row.checked = checked;
    row.hasCheckBox = hasCheckBox;
    row.data = data;
    row.texts = QStringList();
    for (int j = 0; j < m_columnCount; ++j)
        row.texts.append(QString());
    return index;
}

void CMyCheckListBox::SetCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    CheckListRow& r = m_rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= r.texts.size())
        return;
    r.texts[column] = text;
    viewport()->update();
}

int CMyCheckListBox::GetCheck(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return 0;
    return m_rows[static_cast<std::size_t>(row)].checked;
}

int CMyCheckListBox::GetSelectedData() const
{
    // The highlight keeps its index when the content is reset, so it can lie beyond the rows; that
    // counts as no selection and gives -1.
    if (m_highlighted < 0 || m_highlighted >= static_cast<int>(m_rows.size()))
        return -1;
    return m_rows[static_cast<std::size_t>(m_highlighted)].data;
}

void CMyCheckListBox::OnSelChange()
{
    int s = currentRow();
    // A disabled row leaves the highlight where it was, although the widget's current row has
    // moved there. Row -1, no current row, is taken over and clears the highlight.
    if (s >= 0 && s < static_cast<int>(m_rows.size()) && !m_rows[static_cast<std::size_t>(s)].enabled)
        s = m_highlighted;
    if (s != m_highlighted) {
        m_highlighted = s;
        repaintRows();
    }
}

void CMyCheckListBox::ToggleSelectedCheck()
{
    if (m_highlighted < 0 || m_highlighted >= static_cast<int>(m_rows.size()))
        return;
    CheckListRow& row = m_rows[static_cast<std::size_t>(m_highlighted)];
    row.checked = row.checked == 0 ? 1 : 0;
    repaintRows();
    // Called last, when the check is already changed and the reference to the row is no longer
    // used.
    if (m_checkHandler)
        m_checkHandler(m_highlighted);
}

void CMyCheckListBox::repaintRows()
{
    viewport()->update();
}

void CMyCheckListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The handler's menu acts on the highlighted row, so the click must not move the selection.
        if (m_rightClickHandler) {
            m_rightClickHandler(event->modifiers(), event->position().toPoint());
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    // The box of the highlighted row where the row lies now: the one recorded when it was drawn goes stale
    // once the list scrolls, and then another row may lie there.
    QRect box = m_checkRect;
    if (const QListWidgetItem* highlighted = item(m_highlighted)) {
        const QRect r = visualItemRect(highlighted);
        box = QRect(r.left(), r.top(), r.height(), r.height());
    }
    // Tested before the base class moves the selection, so a press on the box of another row only
    // selects that row and a second press toggles it. The edges are strict: a box of 20 at left 0
    // reacts to x from 1 to 19.
    if (event->button() == Qt::LeftButton && pt.x() > box.left() && pt.x() < box.left() + box.width() &&
        pt.y() > box.top() && pt.y() < box.top() + box.height())
        ToggleSelectedCheck();
    QListWidget::mousePressEvent(event);
}

void CMyCheckListBox::focusInEvent(QFocusEvent* event)
{
    // The view makes its first row current when the keyboard brings the focus to a list without one.
    // The owners take a new current row for the user's pick, so focus alone must pick nothing; the
    // first arrow key still lands on the first row.
    const bool hadCurrent = currentIndex().isValid();
    // Covers both the base class's choice of a row and its removal below, so OnSelChange does not
    // run and m_highlighted is left alone.
    const QSignalBlocker block(this);
    QListWidget::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CMyCheckListBox::DrawItem(QPainter& p, int index, const QRect& rect)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    const CheckListRow& row = m_rows[static_cast<std::size_t>(index)];
    const int h = rect.height();
    const QRect box(rect.left(), rect.top(), h, h);
    const bool highlighted = index == m_highlighted;
    if (highlighted)
        m_checkRect = box;
    const QColor back = highlighted ? m_selectColor : m_backColor;
    // The view paints its rows with one painter, so pen, font and background must not carry over
    // to the next row.
    p.save();
    p.fillRect(rect, back);
    if (row.hasCheckBox) {
        const QRect b1 = box.adjusted(1, 1, -1, -1);
        p.setPen(QPen(QColor(0x96, 0x96, 0x96), 2));
        p.setBrush(Qt::white);
        p.drawRect(b1.adjusted(0, 0, -1, -1));
        if (row.checked) {
            // A box of 20 at the origin gives x0 = y0 = 4, x2 = y2 = 16, dx = 4 and dy = 6: the
            // mark runs from (4, 10) down to (8, 16) and up to (16, 4).
            const int x0 = b1.left() + 3;
            const int x2 = b1.left() + b1.width() - 3;
            const int y0 = b1.top() + 3;
            const int y2 = b1.top() + b1.height() - 3;
            const int dx = (x2 - x0) / 3;
            const int dy = (y2 - y0) / 2;
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(x0, y2 - dy, x0 + dx, y2);
            p.drawLine(x0 + dx, y2, x2, y0);
        }
    }
    p.setFont(m_font);
    p.setPen(row.enabled ? m_textColor : m_grayTextColor);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(back);
    // The three limits can differ, for example when rows are added after ResetContent and before
    // SetColumnCount, while m_columns is empty.
    for (int j = 0; j < m_columnCount && j < static_cast<int>(m_columns.size()) && j < row.texts.size();
         ++j) {
        const CheckListColumn& c = m_columns[static_cast<std::size_t>(j)];
        // An empty or reversed range hides its column.
        if (c.right <= c.left)
            continue;
        DrawFormattedText(p, QRect(c.left, rect.top(), c.right - c.left, h), row.texts[j], m_format);
    }
    p.restore();
}
