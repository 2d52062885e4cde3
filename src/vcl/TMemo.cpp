/*
 * Keeps a memo's text in its plain-text widget alone: Lines splits that text at its line feeds and
 * SetLines replaces it whole, so wrapping at the right edge adds no lines.
 */
#include "TMemo.h"

#include <QPlainTextEdit>

TMemo::TMemo(TComponent* owner) : TWinControl(owner, std::make_unique<QPlainTextEdit>())
{
    QPlainTextEdit* box = HandleAs<QPlainTextEdit>();
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
    UseBoxColours();
}

std::vector<std::string> TMemo::Lines() const
{
    std::vector<std::string> lines;
    // The split keeps empty parts, so an empty box gives one empty line, not none.
    for (const QString& line : HandleAs<QPlainTextEdit>()->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    HandleAs<QPlainTextEdit>()->setPlainText(text.join('\n'));
}
