// orvex: the desktop program (the main window comes with the query window work).
#include <QApplication>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
