/*
 * Measures each row as if it had a check box, an icon and text, and raises the ordinary size hint
 * to that height.
 */
#include "uniformrowdelegate.h"

#include <QApplication>
#include <QStyle>

QSize UniformRowDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem tallest(option);
    initStyleOption(&tallest, index);
    tallest.features |= QStyleOptionViewItem::HasCheckIndicator
        | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    // A row without text is measured with one letter, to count a line's height; the width of this
    // measurement is not used.
    if (tallest.text.isEmpty())
        tallest.text = QStringLiteral("X");
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    size.setHeight(qMax(size.height(),
        style->sizeFromContents(QStyle::CT_ItemViewItem, &tallest, QSize(), widget).height()));
    return size;
}
