#pragma once

#include <QMessageBox>

#include <string>

/// The full message of a report: a full stop is added when the last character sorts after it.
std::string ReportText(const std::string& message);

// A report never reaches past the screen, where its OK button could not be clicked: a message
// too long for it is shown with as much of its start and its end as fits, and an ellipsis for
// the middle left out. It is fitted as it is shown, before Qt places it.
class ReportBox : public QMessageBox {
public:
    /// A message box as QMessageBox makes it; with a title bar of its own where the program
    /// draws the title bars (Qt's would offer to minimise and maximise a report).
    ReportBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent);
    /// The height the desktop adds to a window for its title and border.
    int frame = 0;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToScreen();
    void takeTheKeysBack(QWindow* focused);

    bool keepingTheKeys_ = false;
    bool reshowing_ = false;
    class TitleBar* titleBar_ = nullptr;
};
