// A Qt plugin for the start benchmark: loaded into any Qt program through
// QT_QPA_GENERIC_PLUGINS=orvexfirstpaint (with QT_PLUGIN_PATH naming the directory
// above generic/), it writes the monotonic clock's time, in nanoseconds, to the file
// named by ORVEX_FIRST_PAINT_FILE once the program's first paint is over, and ends the
// program there. The program itself is not changed to be measured.

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            // After the paint that is under way (and the rest of its batch) is done.
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                if (const char* file = std::getenv("ORVEX_FIRST_PAINT_FILE")) {
                    if (FILE* f = std::fopen(file, "w")) {
                        std::fprintf(
                            f, "%lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                        std::fclose(f);
                    }
                }
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

}  // namespace

class FirstPaintPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FirstPaintProbe.json")
public:
    QObject* create(const QString&, const QString&) override {
        auto* probe = new FirstPaint;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "FirstPaintProbe.moc"
