#pragma once

#include "vcl/TBevel.h"
#include "vcl/TBitBtn.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TMainMenu.h"
#include "vcl/TMemo.h"
#include "vcl/TTimer.h"

/// The game's window. The game keeps no variables: its whole state is in these components'
/// properties, integers as decimal text, and every handler reads it afresh.
class TForm1 : public TForm {
public:
    /// Creates the window with every component from its stored layout.
    explicit TForm1(TComponent* owner);

    TEdit* tid = nullptr;
    TTimer* Timer1 = nullptr;
    TEdit* point = nullptr;
    TBitBtn* start = nullptr;
    TEdit* speed1 = nullptr;
    TEdit* speed2 = nullptr;
    TEdit* speed3 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TMenuItem* New1 = nullptr;
    TImage* Image1 = nullptr;
    TTimer* Timer2 = nullptr;
    TEdit* fejl = nullptr;
    TBevel* border = nullptr;
    TEdit* fartplus = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TTimer* Timer3 = nullptr;
    TBevel* Bevel1 = nullptr;
    TImage* Image2 = nullptr;
    TTimer* Timer4 = nullptr;
    TMemo* Memo1 = nullptr;

    void FormActivate(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void startClick(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Image1Click(TObject* Sender);
    void New1Click(TObject* Sender);
    void Timer3Timer(TObject* Sender);
    void Timer4Timer(TObject* Sender);
    void Image2Click(TObject* Sender);
};

/// The one instance, made at start-up.
extern TForm1* Form1;
