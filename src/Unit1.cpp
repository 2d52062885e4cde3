#include "Unit1.h"

#include "vcl/SysUtils.h"

TForm1* Form1 = nullptr;

namespace {

// The faults field only ever holds what the rules wrote, but two misses within one check
// can take it past 5; the game ends once it gets there, not only on exactly 5.
bool faultsReachFive(const TEdit* fejl)
{
    int32_t faults = 0;
    return TryStrToInt(fejl->Text(), faults) && faults >= 5;
}

// The asteroid and the planet are twins that differ only in these.
struct Lane {
    TImage* object;
    TEdit* speed;
    TTimer* timer;
    int32_t intervalAfterCapReset;
    int32_t speedAddedByMiss;
    int32_t topAfterHitOrMiss;
};

constexpr int32_t kGround = 325;

// One tick: a speed at the cap drops back and raises the cap; the object moves by the speed
// it had; on the ground it counts a fault, goes faster, steps slower and starts again.
void fall(const Lane& lane, TEdit* fartplus, TEdit* fejl)
{
    const int32_t s = StrToInt(lane.speed->Text());
    const int32_t r = StrToInt(fartplus->Text());
    if (s >= Add32(r, 50))
        lane.speed->SetText("4");
    if (s >= Add32(r, 50))
        lane.timer->SetInterval(lane.intervalAfterCapReset);
    if (s >= Add32(r, 50))
        fartplus->SetText(IntToStr(Add32(r, 3)));
    lane.object->SetTop(Add32(lane.object->Top(), s));
    if (lane.object->Top() >= kGround)
        lane.speed->SetText(IntToStr(Add32(s, lane.speedAddedByMiss)));
    if (lane.object->Top() >= kGround)
        lane.timer->SetInterval(Add32(lane.timer->Interval(), 15));
    const int32_t f = StrToInt(fejl->Text());
    if (lane.object->Top() >= kGround)
        fejl->SetText(IntToStr(Add32(f, 1)));
    if (lane.object->Top() >= kGround)
        lane.object->SetTop(lane.topAfterHitOrMiss);
}

// A hit counts a point, makes the object faster and its steps slower, and sends it back.
void hit(const Lane& lane, TEdit* point)
{
    point->SetText(IntToStr(Add32(StrToInt(point->Text()), 1)));
    lane.speed->SetText(IntToStr(Add32(StrToInt(lane.speed->Text()), 5)));
    lane.timer->SetInterval(Add32(lane.timer->Interval(), 5));
    lane.object->SetTop(lane.topAfterHitOrMiss);
}

Lane asteroid(const TForm1& f)
{
    return {f.Image1, f.speed1, f.Timer2, 100, 4, -25};
}

Lane planet(const TForm1& f)
{
    return {f.Image2, f.speed2, f.Timer4, 200, 5, -10};
}

} // namespace

void TForm1::FormActivate(TObject*)
{
    tid->SetText("0");
    point->SetText("0");
    speed1->SetText("0");
    speed2->SetText("0");
    speed3->SetText("0");
    fejl->SetText("0");
    fartplus->SetText("0");
}

void TForm1::Timer1Timer(TObject*)
{
    tid->SetText(IntToStr(Add32(StrToInt(tid->Text()), 1)));
}

void TForm1::startClick(TObject*)
{
    speed1->SetText("8");
    speed2->SetText("4");
    Timer1->SetEnabled(true);
    Timer2->SetEnabled(true);
    Timer3->SetEnabled(true);
    Timer4->SetEnabled(true);
    Image1->SetVisible(true);
    Image2->SetVisible(true);
    start->SetEnabled(false);
}

void TForm1::Exit1Click(TObject*)
{
    Close();
}

void TForm1::Timer2Timer(TObject*)
{
    fall(asteroid(*this), fartplus, fejl);
}

void TForm1::Image1Click(TObject*)
{
    hit(asteroid(*this), point);
}

void TForm1::New1Click(TObject*)
{
    Image1->SetTop(-25);
    Image2->SetTop(-10);
    fartplus->SetText("0");
    speed1->SetText("0");
    speed2->SetText("0");
    tid->SetText("0");
    point->SetText("0");
    fejl->SetText("0");
    Label1->SetCaption("Score: 0");
    Image1->SetVisible(false);
    Image2->SetVisible(false);
    start->SetEnabled(true);
}

void TForm1::Timer3Timer(TObject*)
{
    const int32_t h = StrToInt(point->Text());
    const int32_t t = StrToInt(tid->Text());
    int32_t score = Add32(t, Mul32(2, h));
    if (h == 0)
        score = 0;
    if (faultsReachFive(fejl))
        Label1->SetCaption("Score: " + IntToStr(score));
    if (faultsReachFive(fejl))
        Announce("Game over. " + Label1->Caption());
    if (faultsReachFive(fejl))
        Timer1->SetEnabled(false);
    if (faultsReachFive(fejl))
        Timer2->SetEnabled(false);
    if (faultsReachFive(fejl))
        Timer4->SetEnabled(false);
    if (faultsReachFive(fejl))
        Timer3->SetEnabled(false);
}

void TForm1::Timer4Timer(TObject*)
{
    fall(planet(*this), fartplus, fejl);
}

void TForm1::Image2Click(TObject*)
{
    hit(planet(*this), point);
}
