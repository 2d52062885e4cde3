#include "TEdit.h"

#include "MenuShortcuts.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class EditBox : public QLineEdit {
protected:
    bool event(QEvent* event) override
    {
        // A line edit claims Ctrl+X and the other editing keys before the menu sees them.
        if (event->type() == QEvent::ShortcutOverride &&
            MenuActionFor(window(), QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
};

} // namespace

TEdit::TEdit(TComponent* owner) : TWinControl(owner, std::make_unique<EditBox>())
{
    UseBoxColours();
    // A box's text is drawn glyph by glyph at the font's own advances, as the classic desktop
    // draws an edit box's text: no kerning or ligatures, and none of the shaping that finds
    // them, which cost a laid-out digit tens of thousands of instructions. The rest of the font
    // still comes from the form.
    QFont plain;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    Handle()->setFont(plain);
    // The box's panel covers every pixel of it: a new text repaints the box alone, not the
    // form beneath it.
    Handle()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Whoever changes the text, the program, the player or an accessibility client.
    QObject::connect(HandleAs<QLineEdit>(), &QLineEdit::textChanged, [this] { textRead_ = false; });
}

std::string TEdit::Text() const
{
    if (!textRead_) {
        text_ = HandleAs<QLineEdit>()->text().toStdString();
        textRead_ = true;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (value != HandleAs<QLineEdit>()->text())
        HandleAs<QLineEdit>()->setText(value);
}
