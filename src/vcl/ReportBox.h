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
    using QMessageBox::QMessageBox;
    /// The height the desktop adds to a window for its title and border.
    int frame = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitToScreen();
    void takeTheKeysBack(QWindow* focused);

    bool keepingTheKeys_ = false;
};
