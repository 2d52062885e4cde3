#include "Unit1.h"
#include "vcl/TApplication.h"

int main(int argc, char* argv[])
{
    Application->Initialize(argc, argv);
    Application->SetTitle("Krellum");
    Application->CreateForm(Form1);
    return Application->Run();
}
