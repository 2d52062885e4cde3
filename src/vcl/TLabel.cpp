#include "TLabel.h"

#include <QLabel>

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<QLabel>())
{
    Handle()->setAutoFillBackground(true);
    // A label's text is read through its caption; it must not swallow presses meant for others.
    Handle()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::string TLabel::Caption() const
{
    return HandleAs<QLabel>()->text().toStdString();
}

void TLabel::SetCaption(const std::string& caption)
{
    const QString value = QString::fromStdString(caption);
    if (value == HandleAs<QLabel>()->text())
        return;
    HandleAs<QLabel>()->setText(value);
    Handle()->adjustSize();
}

void TLabel::SetFont(const TFont& font)
{
    TControl::SetFont(font);
    Handle()->adjustSize();
}
