// The floor of the start benchmark: a bare Qt Widgets window with one line of text,
// built as orvex is.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Orvex"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
