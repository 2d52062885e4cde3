#include "ReportBox.h"

#include <QScreen>

std::string ReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void ReportBox::showEvent(QShowEvent* event)
{
    fitToScreen();
    QMessageBox::showEvent(event);
}

void ReportBox::fitToScreen()
{
    const QString text = this->text();
    // A message box takes its size from its text once it is visible, as it is here.
    setText(text);
    const int room = screen()->availableGeometry().height() - frame;
    if (height() <= room)
        return;
    const auto shortened = [&](qsizetype kept) { return text.left(kept) + QChar(0x2026) + text.right(kept); };
    // The most characters kept at each end with which the report fits.
    qsizetype fits = 0, fitsNot = text.size() / 2;
    while (fitsNot - fits > 1) {
        const qsizetype kept = (fits + fitsNot) / 2;
        setText(shortened(kept));
        (height() <= room ? fits : fitsNot) = kept;
    }
    setText(shortened(fits));
}
