/*
 * Draws the cells of a result list from each row's marks, which it reads from the model's
 * MarksRole. initStyleOption tints a marked cell and gives it the icon of its gravest mark. paint
 * draws text that holds inline codes itself: the style draws the cell without its text, and
 * CodeMarkers then draws the text over it. helpEvent shows the tooltip that toolTipFor builds, and
 * toolTipFor reuses initStyleOption so that it measures the text as the cell draws it.
 */
#include "resultlistdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include "batch/rowmark.h"
#include "batch/rowmodel.h"
#include "codemarkers.h"
#include "formats/inline/segment.h"

#include <QPainter>

namespace Gui {

namespace {

using Severity = Batch::RowMark::Severity;

// A cell whose model gives no marks yields an empty list, so initStyleOption leaves it plain.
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
    // Notice, and any severity the switch does not name, gets the light blue tint.
    return QColor(0xdd, 0xea, 0xf7);
}

QIcon iconFor(Severity severity, const QWidget *widget) {
    // The option may carry no widget, and then the application's style supplies the icon.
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
    // Only the gravest severity chooses the tint and the icon; every mark's message still goes
    // into the tooltip.
    const Severity severity = Batch::gravest(marks);
    option->backgroundBrush = tintFor(severity);
    // Without this feature flag the style would not draw the icon set below.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = iconFor(severity, option->widget);
    // The icon is a square as tall as a text line, for example 16×16 pixels for a font 16 pixels
    // high.
    const int side = option->fontMetrics.height();
    option->decorationSize = QSize(side, side);
}

QString ResultListDelegate::toolTipFor(const QStyleOptionViewItem &viewOption,
                                       const QModelIndex &index) const {
    QStyleOptionViewItem option = viewOption;
    // The copy is filled as the painted cell is, so the text, font and text rectangle match what
    // is on screen.
    initStyleOption(&option, index);
    QStringList parts;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const bool codes = Formats::Inline::hasMarkers(option.text);
    // Text with codes is measured with its codes drawn as boxes, not as its raw characters.
    const int width = codes ? CodeMarkers::lineWidth(option.text, option.font)
                            : option.fontMetrics.horizontalAdvance(option.text);
    // For example, text 300 pixels wide in a 200-pixel text rectangle adds the whole text, shown
    // without its codes.
    if (!option.text.isEmpty() && width > textRect.width())
        parts.append(codes ? Formats::Inline::plainText(option.text) : option.text);
    for (const Batch::RowMark &mark : marksOf(index))
        parts.append(mark.message);
    return parts.join(u'\n');
}

void ResultListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &viewOption,
                               const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!Formats::Inline::hasMarkers(text)) {
        QStyledItemDelegate::paint(painter, viewOption, index);
        return;
    }
    // The style draws the cell without its text; the text and its codes are drawn on it.
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    // With its text cleared, the style still draws the background, tint, icon and selection.
    option.text.clear();
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    option.text = text;
    // The text is inset by the focus frame's margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget)
                               .adjusted(margin, 0, -margin, 0);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    // Selected cells take the highlighted-text colour, in the palette group of an active or an
    // inactive window.
    const QColor colour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    CodeMarkers::drawLine(painter, textRect, text, option.font, colour);
}

bool ResultListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipFor(option, index);
    // An empty tip hides any tooltip still showing, since the cell has nothing to add.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    // The event counts as handled even when nothing is shown, so the base class shows no tooltip
    // of its own.
    return true;
}

} // namespace Gui
