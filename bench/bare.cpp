// The benchmarks' reference: an empty Qt Widgets window of the game's size, at the game's
// place and in its colour, with a menu bar and four timers of the game's intervals that do
// nothing, and no pictures.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu("&File")->addAction("E&xit", &window, &QWidget::close);
    auto* client = new QWidget;
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(52, 126, 188));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    window.setCentralWidget(client);
    window.setFixedSize(285, 444);
    window.move(193, 109);

    QTimer timers[4];
    const int intervals[4] = {1000, 100, 100, 150};
    for (int i = 0; i < 4; ++i) {
        timers[i].setTimerType(Qt::PreciseTimer);
        timers[i].setInterval(intervals[i]);
        QObject::connect(&timers[i], &QTimer::timeout, [] {});
        timers[i].start();
    }
    window.show();
    return QApplication::exec();
}
