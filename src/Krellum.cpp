/*
 * Lets the command line end the program first; otherwise sets up the application, its one form and
 * the event loop.
 */
#include "CommandLine.h"
#include "Unit1.h"
#include "vcl/TApplication.h"

int main(int argc, char* argv[])
{
    if (const auto status = AnswerCommandLine(argc, argv))
        return *status;
    Application->Initialize(argc, argv);
    Application->SetTitle("Krellum");
    Application->CreateForm(Form1);
    return Application->Run();
}
