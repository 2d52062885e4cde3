#pragma once

#include "SysUtils.h"
#include "TComponent.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;
class QMessageBox;
class TForm;

/// A handler of an error that escaped an event handler.
using TExceptionEvent = std::function<void(TObject* sender, const Exception& error)>;

/// The program's one application object: platform set-up, title, forms, message loop and
/// the error report.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    /// Makes the platform ready, handing it its own options from the command line. With no
    /// desktop to open a window on, it says so in one sentence on standard error and ends the
    /// program with status 1.
    void Initialize(int& argc, char** argv);
    /// As above, for a platform already made ready (tests make their own).
    void Initialize();

    std::string Title() const;
    void SetTitle(const std::string& title);

    /// Creates a form of class T owned by the application; the first becomes the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = new T(this);
        if (!mainForm_)
            mainForm_ = reference;
    }
    TForm* MainForm() const { return mainForm_; }

    /// Shows the main form and handles events until it closes; returns the event loop's
    /// status (0 unless the platform ended it otherwise), the program's exit status. On
    /// Wayland the program ends with that status here, leaving the platform as it is.
    int Run();

    /// Reports an error that escaped a handler of sender: to the exception handler if one is
    /// set, else by ShowException, unless a report is open or the same fault is told already.
    void HandleException(TObject* sender, const Exception& error);
    /// The error report: a message box with the error's message and the title.
    void ShowException(const Exception& error);
    /// The error report now open, or nullptr.
    QMessageBox* OpenReport() const;

    /// Errors that escape handlers go to this handler instead of the report; an empty one
    /// restores the report.
    void SetOnException(TExceptionEvent handler) { onException_ = std::move(handler); }

private:
    TExceptionEvent onException_;
    std::unique_ptr<QApplication> ownApp_;
    TForm* mainForm_ = nullptr;
    struct Report;
    std::unique_ptr<Report> report_;
};

extern TApplication* const Application;

/// The settings the program makes for the platform before it makes it ready (Initialize with
/// the command line makes them), each only where the user's environment has none of its own.
void SetPlatformDefaults();
