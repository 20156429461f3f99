#include "resultlistdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include "batch/rowmark.h"
#include "batch/rowmodel.h"

namespace Gui {

namespace {

using Severity = Batch::RowMark::Severity;

Batch::RowMarks marksOf(const QModelIndex &index) {
    return index.data(Batch::RowModel::MarksRole).value<Batch::RowMarks>();
}

// Light tints, so that the text stays readable in light themes and the selection still shows.
QColor tintFor(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return QColor(0xf8, 0xd7, 0xda);
    case Severity::Warning:
        return QColor(0xff, 0xf0, 0xc2);
    case Severity::Notice:
        break;
    }
    return QColor(0xdd, 0xea, 0xf7);
}

QIcon iconFor(Severity severity, const QWidget *widget) {
    const QStyle *style = widget ? widget->style() : QApplication::style();
    switch (severity) {
    case Severity::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, widget);
    case Severity::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, widget);
    case Severity::Notice:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, widget);
}

} // namespace

ResultListDelegate::ResultListDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {}

void ResultListDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const Batch::RowMarks marks = marksOf(index);
    if (marks.isEmpty())
        return;
    const Severity severity = Batch::gravest(marks);
    option->backgroundBrush = tintFor(severity);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = iconFor(severity, option->widget);
    const int side = option->fontMetrics.height();
    option->decorationSize = QSize(side, side);
}

QString ResultListDelegate::toolTipFor(const QStyleOptionViewItem &viewOption,
                                       const QModelIndex &index) const {
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    QStringList parts;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    if (!option.text.isEmpty() &&
        option.fontMetrics.horizontalAdvance(option.text) > textRect.width())
        parts.append(option.text);
    for (const Batch::RowMark &mark : marksOf(index))
        parts.append(mark.message);
    return parts.join(u'\n');
}

bool ResultListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipFor(option, index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

} // namespace Gui
