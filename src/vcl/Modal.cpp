/*
 * Judges from Qt's active modal widget whether input is held back; widgets inside the modal window
 * pass BlockedByModal, their window() being the modal itself.
 */
#include "Modal.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QWidget>

bool CommandsBlocked()
{
    return QApplication::activeModalWidget() != nullptr;
}

bool BlockedByModal(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

bool FocusRefused(const QString& action, const QWidget* widget)
{
    return action == QAccessibleActionInterface::setFocusAction() && BlockedByModal(widget);
}
