/*
 * Turns a label into something clickable by mouse and by assistive technology. Both routes end in
 * the same clicked() signal: mouseReleaseEvent() emits it for the mouse,
 * AccessibleLink::doAction() for a press action.
 */
#include "clickableimage.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(ClickableImage *image)
        : QAccessibleWidget(image, QAccessible::Link)
    { }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            emit static_cast<ClickableImage *>(widget())->clicked();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *accessibleLinkFactory(const QString &className, QObject *object)
{
    // The name must match the class's own, since the cast relies on it. Null leaves other objects
    // to Qt's other factories.
    if (className == QLatin1String("ClickableImage") && object && object->isWidgetType())
        return new AccessibleLink(static_cast<ClickableImage *>(object));
    return nullptr;
}

} // namespace

ClickableImage::ClickableImage(QWidget *parent)
    : QLabel(parent)
{
    // A static local is initialised once, so further images do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleLinkFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
