// The accessibility bus's own edge. Qt's adaptor answers a client's calls for every object on
// the bus, and two of them do their work before any object is asked: a range's extents are
// gathered offset by offset over the range the client names (a range to INT_MAX runs for
// minutes), and text to insert is first grown to the length the client names (to INT_MAX:
// gigabytes). This edge stands in front of the adaptor and bounds both to the object's text;
// every other call goes on to the adaptor as it came, but one it cannot answer: the text ranges
// inside a rectangle, whose reply Qt fails to send (its type is not registered with D-Bus), so
// that the client waits for its time limit; the edge answers that none is known.
#include "AccessibilityBus.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kTextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");

// A range of text as the bus carries it: (start, end, text, value).
struct TextRange {
    int start = 0;
    int end = 0;
    QString text;
    QDBusVariant value;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TextRange& range)
{
    argument.beginStructure();
    argument << range.start << range.end << range.text << range.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TextRange& range)
{
    argument.beginStructure();
    argument >> range.start >> range.end >> range.text >> range.value;
    argument.endStructure();
    return argument;
}

QAccessibleTextInterface* textOf(const QString& path)
{
    // Objects are published as <kAccessiblePath>/<id>, the application itself as .../root.
    const QString id = path.mid(kAccessiblePath.size() + 1);
    bool isNumber = false;
    const QAccessible::Id number = id.toUInt(&isNumber);
    QAccessibleInterface* object = isNumber ? QAccessible::accessibleInterface(number) : nullptr;
    return object ? object->textInterface() : nullptr;
}

class BusEdge : public QDBusVirtualObject {
public:
    explicit BusEdge(QDBusVirtualObject* adaptor) : QDBusVirtualObject(adaptor), adaptor_(adaptor) {}

    QString introspect(const QString& path) const override { return adaptor_->introspect(path); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QList<QVariant> arguments = message.arguments();
        QAccessibleTextInterface* text = textOf(message.path());
        if (text && message.interface() == kTextInterface && message.member() == "GetRangeExtents" &&
            arguments.size() == 3) {
            // (start, end, coordinate type); an end of -1 is the end of the text.
            const int count = text->characterCount();
            int end = arguments[1].toInt();
            if (end == -1)
                end = count;
            arguments[0] = std::clamp(arguments[0].toInt(), 0, count);
            arguments[1] = std::clamp(end, 0, count);
            return forward(message, arguments, connection);
        }
        if (text && message.interface() == kTextInterface && message.member() == "GetBoundedRanges")
            return connection.send(message.createReply(QVariant::fromValue(QList<TextRange>())));
        if (text && message.interface() == kEditableTextInterface && message.member() == "InsertText" &&
            arguments.size() == 3) {
            // (position, text, length): no more is inserted than the client sent.
            const int sent = static_cast<int>(arguments[1].toString().size());
            arguments[0] = std::clamp(arguments[0].toInt(), 0, text->characterCount());
            arguments[2] = std::clamp(arguments[2].toInt(), 0, sent);
            return forward(message, arguments, connection);
        }
        return adaptor_->handleMessage(message, connection);
    }

private:
    bool forward(const QDBusMessage& message, const QList<QVariant>& arguments,
                 const QDBusConnection& connection)
    {
        // A copy of a received call stays that call: the adaptor's reply goes to its caller.
        QDBusMessage bounded = message;
        bounded.setArguments(arguments);
        return adaptor_->handleMessage(bounded, connection);
    }

    QDBusVirtualObject* adaptor_;
};

// Qt publishes the adaptor once the accessibility bus is reached, right after it turns
// accessibility on; the edge takes the adaptor's place as soon as it is there.
void standInFront(const QString& connectionName)
{
    QDBusConnection bus(connectionName);
    if (!bus.isConnected())
        return;
    auto* adaptor = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kAccessiblePath));
    if (!adaptor || dynamic_cast<BusEdge*>(adaptor))
        return;
    bus.unregisterObject(kAccessiblePath);
    bus.registerVirtualObject(kAccessiblePath, new BusEdge(adaptor), QDBusConnection::SubPath);
}

struct Watch : QAccessible::ActivationObserver {
    void accessibilityActiveChanged(bool active) override
    {
        if (!active)
            return;
        QTimer::singleShot(0, [] {
            standInFront(QStringLiteral("a11y"));
            standInFront(QDBusConnection::sessionBus().name());
        });
    }
};

} // namespace

void GuardAccessibilityBus()
{
    qDBusRegisterMetaType<TextRange>();
    qDBusRegisterMetaType<QList<TextRange>>();
    static Watch watch;
    QAccessible::installActivationObserver(&watch);
}
