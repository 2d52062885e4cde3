// The stored layout of the game's window: the window's own properties, then every component
// in creation order (later ones paint over earlier ones), then what labels name and the tab order.
#include "Unit1.h"

namespace {

// Ties a method to its form as one callable. The form is held as a bare pointer, so the result
// must not be called once the form is gone.
TNotifyEvent handler(TForm1* form, void (TForm1::*method)(TObject*))
{
    return [form, method](TObject* sender) { (form->*method)(sender); };
}

const TFont kScoreFont{"Times New Roman", -19, true};
const TFont kCaptionFont{"Times New Roman", -16, true};

} // namespace

// Each component goes into its field as it is made. The focus links and the tab order come last
// because they are given the pointers' values of that moment, and a field not yet filled would
// hand over null.
TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    SetName("Form1");
    SetCaption("Krellum");
    SetPosition(193, 109);
    SetClientSize(285, 425);
    SetColor(12353076);
    SetFont({"MS Sans Serif", -11, false});
    SetIcon(":/res/krellum.ico");
    // speed1, speed2, speed3 and fartplus get no text below: FormActivate writes their first 0,
    // which the rules then read as a number.
    SetOnActivate(handler(this, &TForm1::FormActivate));

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetBounds(95, 0, 75, 75);
    Image1->SetCursor(crHandPoint);
    Image1->SetAutoSize(true);
    Image1->SetPicture(":/res/asteroid.bmp");
    Image1->SetVisible(false);
    Image1->SetAccessibleName("Asteroid");
    Image1->SetOnClick(handler(this, &TForm1::Image1Click));

    border = new TBevel(this);
    border->SetName("border");
    // The ground line. A picture 75 pixels high whose top is at kGround, 325, has its lower edge
    // at 400, so this height and kGround must change together.
    border->SetBounds(90, 400, 600, 1);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetBounds(2, 48, 67, 22);
    Label1->SetFont(kScoreFont);
    Label1->SetCaption("Score: 0");
    Label1->SetAccessibleDescription("Score");

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetBounds(2, 75, 39, 19);
    Label2->SetFont(kCaptionFont);
    Label2->SetCaption("Time:");

    Label3 = new TLabel(this);
    Label3->SetName("Label3");
    Label3->SetBounds(2, 100, 33, 19);
    Label3->SetFont(kCaptionFont);
    Label3->SetCaption("Hits:");

    Label4 = new TLabel(this);
    Label4->SetName("Label4");
    Label4->SetBounds(2, 125, 46, 19);
    Label4->SetFont(kCaptionFont);
    Label4->SetCaption("Faults:");

    Bevel1 = new TBevel(this);
    Bevel1->SetName("Bevel1");
    Bevel1->SetBounds(90, 0, 1, 400);

    Image2 = new TImage(this);
    Image2->SetName("Image2");
    // The asteroid's bounds run from 95 to 170 across and these from 195 to 270, so the two lanes
    // do not overlap and both fit the client width of 285.
    Image2->SetBounds(195, 0, 75, 75);
    Image2->SetCursor(crHandPoint);
    Image2->SetAutoSize(true);
    Image2->SetPicture(":/res/planet.bmp");
    Image2->SetVisible(false);
    Image2->SetAccessibleName("Planet");
    Image2->SetOnClick(handler(this, &TForm1::Image2Click));

    tid = new TEdit(this);
    tid->SetName("tid");
    tid->SetBounds(47, 75, 30, 21);
    tid->SetEnabled(false);
    tid->SetText("0");
    tid->SetAccessibleName("Time");

    point = new TEdit(this);
    point->SetName("point");
    point->SetBounds(47, 100, 30, 21);
    point->SetEnabled(false);
    point->SetText("0");
    point->SetAccessibleName("Hits");

    start = new TBitBtn(this);
    start->SetName("start");
    start->SetBounds(2, 10, 75, 25);
    start->SetCaption("Start");
    start->SetGlyph(":/res/start.bmp", 2);
    start->SetAccessibleName("Start");
    start->SetOnClick(handler(this, &TForm1::startClick));

    speed1 = new TEdit(this);
    speed1->SetName("speed1");
    // A top of 472 is below the client height of 425, so the speed fields are out of view at that
    // size; the rules still keep the fall speeds in speed1 and speed2.
    speed1->SetBounds(8, 472, 49, 21);
    speed1->SetAccessibleName("Asteroid speed");

    speed2 = new TEdit(this);
    speed2->SetName("speed2");
    speed2->SetBounds(64, 472, 49, 21);
    speed2->SetAccessibleName("Planet speed");

    speed3 = new TEdit(this);
    speed3->SetName("speed3");
    speed3->SetBounds(120, 472, 49, 21);
    speed3->SetAccessibleName("Spare field");

    fejl = new TEdit(this);
    fejl->SetName("fejl");
    fejl->SetBounds(47, 125, 30, 21);
    fejl->SetEnabled(false);
    fejl->SetText("0");
    fejl->SetAccessibleName("Faults");

    fartplus = new TEdit(this);
    fartplus->SetName("fartplus");
    // Out of view too, as 624 is past the client width of 285. fall() adds 50 to this number to
    // get the speed cap: at 0, a speed of 50 drops back to 4 and the field becomes 3, so the next
    // cap is 53.
    fartplus->SetBounds(624, 96, 73, 21);
    fartplus->SetAccessibleName("Speed cap raise");

    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetBounds(2, 152, 75, 129);
    Memo1->SetEnabled(false);
    Memo1->SetLines(
        {"Press The ", "Space ", "Objects", "To Aviod ", "Them ", "Hit Earth.", "", "Max 5 Hits.!!"});

    // No interval is set, so the timer's default decides how fast tid counts, and with it the
    // score, which is tid plus twice the hits.
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer(handler(this, &TForm1::Timer1Timer));

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    File1 = new TMenuItem(this);
    File1->SetName("File1");
    File1->SetCaption("&File");
    MainMenu1->Add(File1);
    New1 = new TMenuItem(this);
    New1->SetName("New1");
    New1->SetCaption("&New");
    New1->SetShortCut(TextToShortCut("F2"));
    New1->SetOnClick(handler(this, &TForm1::New1Click));
    File1->Add(New1);
    Exit1 = new TMenuItem(this);
    Exit1->SetName("Exit1");
    Exit1->SetCaption("E&xit");
    Exit1->SetShortCut(TextToShortCut("Ctrl+X"));
    Exit1->SetOnClick(handler(this, &TForm1::Exit1Click));
    File1->Add(Exit1);

    Timer2 = new TTimer(this);
    Timer2->SetName("Timer2");
    Timer2->SetEnabled(false);
    // Only the starting pace: a hit adds 5 and a miss 15, while a speed at the cap puts it back to
    // 100. One hit after Start gives an interval of 105 and a speed of 13.
    Timer2->SetInterval(100);
    Timer2->SetOnTimer(handler(this, &TForm1::Timer2Timer));

    Timer3 = new TTimer(this);
    Timer3->SetName("Timer3");
    Timer3->SetEnabled(false);
    Timer3->SetInterval(100);
    Timer3->SetOnTimer(handler(this, &TForm1::Timer3Timer));

    Timer4 = new TTimer(this);
    Timer4->SetName("Timer4");
    // The planet starts gentler than the asteroid: 4 pixels every 150 against 8 every 100. A speed
    // at the cap sets this interval to 200, not back to 150.
    Timer4->SetInterval(150);
    Timer4->SetOnTimer(handler(this, &TForm1::Timer4Timer));

    // The accessibility code reads these links from both ends, to tell which label names which
    // field.
    Label2->SetFocusControl(tid);
    Label3->SetFocusControl(point);
    Label4->SetFocusControl(fejl);

    SetTabOrder({tid, point, start, speed1, speed2, speed3, fejl, fartplus, Memo1});
}
