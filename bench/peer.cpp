// The benchmarks' same-work peer: the game's visible work written the plainest way a Qt
// Widgets developer would first write it, with nothing tuned. The same window at the same
// place and in the same colour with a menu bar; the two pictures as labels that fall with
// move(), 8 px each 100 ms and 4 px each 150 ms, back to the top at the ground or when
// clicked; a clock label counting seconds; a 100 ms timer that does nothing.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

class Picture : public QLabel {
public:
    Picture(const QString& file, int x, int top, QWidget* parent) : QLabel(parent), top_(top)
    {
        setPixmap(QPixmap(file));
        setGeometry(x, 0, 75, 75);
    }

    void fall(int step) { move(x(), y() + step >= 325 ? top_ : y() + step); }

protected:
    void mousePressEvent(QMouseEvent*) override { move(x(), top_); }

private:
    int top_;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("&New");
    file->addAction("E&xit", &window, &QWidget::close);

    auto* client = new QWidget;
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(52, 126, 188));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    window.setCentralWidget(client);
    window.setFixedSize(285, 444);
    window.move(193, 109);

    auto* asteroid = new Picture(":/res/asteroid.bmp", 95, -25, client);
    auto* planet = new Picture(":/res/planet.bmp", 195, -10, client);
    auto* clock = new QLabel("0", client);
    clock->setGeometry(47, 75, 30, 21);

    QTimer seconds, asteroidTimer, check, planetTimer;
    int elapsed = 0;
    QObject::connect(&seconds, &QTimer::timeout, [&] { clock->setText(QString::number(++elapsed)); });
    QObject::connect(&asteroidTimer, &QTimer::timeout, [&] { asteroid->fall(8); });
    QObject::connect(&check, &QTimer::timeout, [] {});
    QObject::connect(&planetTimer, &QTimer::timeout, [&] { planet->fall(4); });
    seconds.start(1000);
    asteroidTimer.start(100);
    check.start(100);
    planetTimer.start(150);

    window.show();
    return QApplication::exec();
}
