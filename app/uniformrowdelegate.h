#ifndef UNIFORMROWDELEGATE_H
#define UNIFORMROWDELEGATE_H

#include <QStyledItemDelegate>

// Gives every row the height of the tallest kind of row, one with a check box, an icon and a line
// of text, so that a view with uniform row heights (which takes the first row's height for all)
// cuts none off. Such a view asks no row it does not paint for its data.
class UniformRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif // UNIFORMROWDELEGATE_H
