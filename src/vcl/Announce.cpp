/*
 * Passes a message to screen readers through an invisible child object of the window. Announce
 * stores the text in that object and raises a show event for it; AccessibleAnnouncement supplies
 * the interface through which the text is then read as the object's name.
 */
#include "Announce.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace {

// What a screen reader speaks as news: its name is the news, and nothing of it is drawn.
class Announcement : public QObject {
public:
    // The window is the parent and deletes it.
    explicit Announcement(QWidget* window) : QObject(window) {}
    QString news;
};

class AnnouncementAccessible : public QAccessibleObject {
public:
    explicit AnnouncementAccessible(Announcement* announcement) : QAccessibleObject(announcement) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text type) const override
    {
        // Read from the object at each request, so an existing interface gives the latest news.
        return type == QAccessible::Name ? static_cast<Announcement*>(object())->news : QString();
    }
    QAccessible::State state() const override { return {}; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

} // namespace

void Announce(QWidget* window, const std::string& text)
{
    Announcement* announcement = nullptr;
    // One object per window is reused, so repeated announcements do not pile up.
    for (QObject* child : window->children())
        if (!announcement)
            announcement = dynamic_cast<Announcement*>(child);
    if (!announcement)
        announcement = new Announcement(window);
    // Set before the event, since a listener may ask for the name as soon as it is told.
    announcement->news = QString::fromStdString(text);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

QAccessibleInterface* AccessibleAnnouncement(QObject* object)
{
    // A null object also gives nullptr.
    auto* announcement = dynamic_cast<Announcement*>(object);
    return announcement ? new AnnouncementAccessible(announcement) : nullptr;
}
