// Loaded into the real orvex program with LD_PRELOAD by the tests that run it as a user
// would and watch it from outside (signals, its files). With ORVEX_TEST_DRIVE=batch it
// waits for the main window to be shown, ticks 批量查询 (Check1) and presses 查询
// (Command1). The program itself carries nothing of this.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QWidget>

namespace {

bool driveBatch() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("Form1") || !top->isVisible()) continue;
        auto* batchMode = top->findChild<QCheckBox*>(QStringLiteral("Check1"));
        auto* query = top->findChild<QAbstractButton*>(QStringLiteral("Command1"));
        if (!batchMode || !query) return false;
        if (!batchMode->isChecked()) batchMode->click();
        query->click();
        return true;
    }
    return false;
}

void startDriver() {
    if (qgetenv("ORVEX_TEST_DRIVE") != "batch" ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (driveBatch()) poll->deleteLater();
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
