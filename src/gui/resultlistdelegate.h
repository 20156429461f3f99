#pragma once

#include <QStyledItemDelegate>

namespace Gui {

/// Draws the cells of a result list: a cell with marks (a failed line, later other findings)
/// gets the icon and tint of its gravest mark, and the tooltip of a cell lists its marks and,
/// when the text is cut, the whole text (without its codes).
class ResultListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ResultListDelegate(QObject *parent = nullptr);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    /// A cell with inline codes shows them as compact boxes (CodeMarkers).
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    /// What the cell's tooltip says: its marks' messages and, when the text does not fit the
    /// cell, the whole text. Empty when there is nothing to add to what the cell shows.
    QString toolTipFor(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace Gui
