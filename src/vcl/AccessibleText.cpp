/*
 * Lets assistive technology read and edit single-line and multi-line text boxes. The factory at
 * the end picks an adapter by the control's type; a shared base class answers the requests, brings
 * offsets into range and checks whether the box may be edited, then hands the work to a few
 * virtual methods that each adapter implements on its own Qt widget. Nothing is cached: text,
 * cursor and selection are read from the widget at each request, so they follow what the user
 * types.
 */
#include "AccessibleText.h"

#include "AccessibleGraphic.h"
#include "Modal.h"
#include "TEdit.h"
#include "TMemo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// What the layer's edit boxes and memos share. Offsets from a client are clamped to the text,
// so no request reaches past it however large its numbers; and a box takes text from a client
// only as it would from the keyboard: while it is enabled and no modal window holds the
// program.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

    // The result is an untyped pointer and the bases lie at different addresses within the object,
    // so each case must cast to exactly the interface asked for before the type is lost.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A disabled box, or one behind a modal window, is reported as read-only too, so the state
        // agrees with what replaceText will accept.
        state.editable = takesText();
        state.readOnly = !state.editable;
        state.selectableText = true;
        state.multiLine = multiLine();
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        // The value is the whole text; name, description and the rest come from the base class.
        if (type == QAccessible::Value)
            return content();
        return QAccessibleWidget::text(type);
    }

    void doAction(const QString& action) override
    {
        // An action that FocusRefused reports as refused is dropped silently.
        if (!FocusRefused(action, widget()))
            QAccessibleWidget::doAction(action);
    }

    // Named by the captions its form draws beside it.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label)
            related += LabelsOf(widget());
        return related;
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        // Setting the value replaces the whole text through replaceText and so passes its check;
        // other kinds of text are ignored.
        if (type == QAccessible::Value)
            replaceText(0, characterCount(), text);
    }

    // Text
    QString text(int start, int end) const override
    {
        // Both ends are clamped before they are compared, so a reversed range gives an empty
        // string: in a text of 5 characters, (3, 99) gives the last two and (4, 2) nothing.
        start = clamped(start);
        end = clamped(end);
        return end > start ? content().mid(start, end - start) : QString();
    }
    int characterCount() const override { return static_cast<int>(content().size()); }
    QRect characterRect(int offset) const override
    {
        // Unlike a cursor position, the offset just past the last character has no glyph, so it
        // gets an empty rectangle here rather than being clamped.
        if (offset < 0 || offset >= characterCount())
            return {};
        return glyphRect(offset);
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // Clients speak in screen coordinates; offsetAt expects those of the widget.
        return clamped(offsetAt(widget()->mapFromGlobal(point)));
    }
    // Brings the start into view by moving the cursor there, which also drops any selection.
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        // One run of plain text without attributes of its own.
        *start = offset < 0 || offset > characterCount() ? -1 : 0;
        *end = *start < 0 ? -1 : characterCount();
        return {};
    }
    int cursorPosition() const override { return cursor(); }
    void setCursorPosition(int position) override { moveCursor(clamped(position), clamped(position)); }
    int selectionCount() const override
    {
        // A box has one selection at most, so index 0 is the only one the methods below act on.
        const auto [start, end] = selected();
        return start != end ? 1 : 0;
    }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        std::tie(*start, *end) = selected();
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Moving the cursor to where it already stands leaves it without an anchor, which clears
        // the selection and keeps the position.
        if (index == 0)
            setCursorPosition(cursor());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            moveCursor(clamped(start), clamped(end));
    }

    // EditableText
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        // Deleting, inserting and setting the value all end up here, so this one check guards
        // every edit.
        if (!takesText())
            return;
        start = clamped(start);
        // A reversed range becomes an insertion at start: with 5 characters, (4, 2) turns into (4,
        // 4) and removes nothing.
        end = std::max(start, clamped(end));
        replace(start, end, text);
    }

protected:
    // Implementations may rely on checked offsets: glyphRect gets one that has a character,
    // moveCursor and replace get offsets from 0 to the length, and replace gets start no greater
    // than end. glyphRect answers in screen coordinates.
    virtual QString content() const = 0;
    virtual bool multiLine() const = 0;
    virtual bool readOnly() const = 0;
    virtual QRect glyphRect(int offset) const = 0;
    virtual int offsetAt(const QPoint& local) const = 0;
    virtual int cursor() const = 0;
    virtual std::pair<int, int> selected() const = 0;
    /// Selects from anchor to position; the cursor stands at position.
    virtual void moveCursor(int anchor, int position) = 0;
    /// Replaces [start, end) by text, as typing over a selection would.
    virtual void replace(int start, int end, const QString& text) = 0;

    // The length itself is allowed, as the position behind the last character: with 5 characters,
    // -3 becomes 0 and 9 becomes 5.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

private:
    bool takesText() const { return widget()->isEnabled() && !readOnly() && !BlockedByModal(widget()); }
};

class EditAccessible : public TextBoxAccessible {
public:
    explicit EditAccessible(QLineEdit* edit) : TextBoxAccessible(edit) {}

protected:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

    QString content() const override { return edit()->text(); }
    bool multiLine() const override { return false; }
    bool readOnly() const override { return edit()->isReadOnly(); }
    QRect glyphRect(int offset) const override
    {
        // Measured from where the edit draws its cursor, so that scrolling and margins count.
        const QRect cursorAt = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(edit()->font());
        const QString shown = edit()->displayText();
        // The distance from the cursor is the difference of two text widths. With glyphs 7 pixels
        // wide and the cursor at offset 5 and x 40, offset 2 lies at 40 + 14 - 35 = 19.
        const int x = cursorAt.x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
        const QRect local(x, cursorAt.y(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                          cursorAt.height());
        return {edit()->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAt(const QPoint& local) const override { return edit()->cursorPositionAt(local); }
    int cursor() const override { return edit()->cursorPosition(); }
    std::pair<int, int> selected() const override
    {
        // Without a selection QLineEdit gives -1 for its start, so the cursor position stands in
        // for both ends, as the base class expects of an empty selection.
        if (!edit()->hasSelectedText())
            return {cursor(), cursor()};
        return {edit()->selectionStart(), edit()->selectionEnd()};
    }
    void moveCursor(int anchor, int position) override
    {
        if (anchor == position)
            edit()->setCursorPosition(position);
        else
            edit()->setSelection(anchor, position - anchor);
    }
    void replace(int start, int end, const QString& text) override
    {
        // Through the edit's own typing path: its length limit holds, and it tells that the
        // user edited the text.
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }
};

// Works on document positions, which match offsets into the plain text because each line break
// counts as one character in both.
class MemoAccessible : public TextBoxAccessible {
public:
    explicit MemoAccessible(QPlainTextEdit* memo) : TextBoxAccessible(memo) {}

    // The memo's scroll bars are never shown: a client sees none.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

protected:
    QPlainTextEdit* memo() const { return static_cast<QPlainTextEdit*>(widget()); }

    // Makes a separate cursor on the document; the one the user sees stays put until setTextCursor
    // is given this one. The anchor may lie after the position.
    QTextCursor at(int anchor, int position) const
    {
        QTextCursor cursor(memo()->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        return cursor;
    }

    QString content() const override { return memo()->toPlainText(); }
    bool multiLine() const override { return true; }
    bool readOnly() const override { return memo()->isReadOnly(); }
    QRect glyphRect(int offset) const override
    {
        const QRect cursorAt = memo()->cursorRect(at(offset, offset));
        const QFontMetrics metrics(memo()->font());
        // The cursor's rectangle gives place and height but not the glyph's width, which is
        // measured from the character itself. The rectangle is relative to the viewport, hence the
        // mapping through it.
        const QRect local(cursorAt.topLeft(),
                          QSize(metrics.horizontalAdvance(content().mid(offset, 1)), cursorAt.height()));
        return {memo()->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAt(const QPoint& local) const override
    {
        // cursorForPosition counts from the viewport, which may be inset from the memo's own
        // corner.
        return memo()->cursorForPosition(memo()->viewport()->mapFrom(memo(), local)).position();
    }
    int cursor() const override { return memo()->textCursor().position(); }
    std::pair<int, int> selected() const override
    {
        const QTextCursor cursor = memo()->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    void moveCursor(int anchor, int position) override { memo()->setTextCursor(at(anchor, position)); }
    void replace(int start, int end, const QString& text) override
    {
        QTextCursor cursor = at(start, end);
        // Inserting over the cursor's selection removes it first; an empty text therefore just
        // deletes.
        cursor.insertText(text);
    }
};

} // namespace

// Each call makes a new interface and keeps no pointer to it, so it belongs to the caller. The
// casts need Handle to return a QLineEdit for a TEdit and a QPlainTextEdit for a TMemo.
QAccessibleInterface* AccessibleTextBox(TWinControl* control)
{
    if (dynamic_cast<TEdit*>(control))
        return new EditAccessible(static_cast<QLineEdit*>(control->Handle()));
    if (dynamic_cast<TMemo*>(control))
        return new MemoAccessible(static_cast<QPlainTextEdit*>(control->Handle()));
    return nullptr;
}
