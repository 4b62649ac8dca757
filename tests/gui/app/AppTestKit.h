#pragma once
// What the main window tests share: a fake of the UI seams, a pair of loopback
// servers that answer every probe of the overview query for the domains a test
// names, a gate that holds one answer back, and a data directory.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/EngineServers.h"
#include "support/LoopbackServer.h"
#include "support/RecordingSeams.h"

namespace orvex::test {

using FakeSeams = RecordingSeams;

// Holds back the answers of the handlers that wait on it until it is opened (or a
// generous limit runs out, so a broken test cannot hang the server).
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// The figures the servers print for a domain: distinct per domain and per slot.
QString ExpectedValue(const QString& domain, Slot slot);
SiteMetrics ExpectedMetrics(const QString& domain);

// Two loopback servers that together stand for every endpoint. Bing and Youdao ask
// for the same path, so Youdao has a server of its own (which also takes the update
// check, answering it with 404).
class EngineSite {
public:
    EngineSite();
    const Endpoints& endpoints() const { return m_endpoints; }
    LoopbackServer& main() { return *m_main; }
    LoopbackServer& youdao() { return *m_youdao; }

    // Pages for every probe and the PageRank lookup of domain.
    void serve(const QString& domain);
    // The window group's first probe (ChinaRank) of domain waits for gate.
    void holdChinaRank(const QString& domain, std::shared_ptr<Gate> gate);
    // The PageRank lookup's first page for domain waits for gate, then answers with
    // the frame of PageRank rank.
    void holdPageRank(const QString& domain, const QString& rank, std::shared_ptr<Gate> gate);
    // Request targets of the main server that began with prefix, in arrival order.
    std::vector<std::string> requestsStartingWith(const std::string& prefix) const;

private:
    std::unique_ptr<LoopbackServer> m_main;
    std::unique_ptr<LoopbackServer> m_youdao;
    Endpoints m_endpoints;
};

// config.ini in dir holding the domain list value.
void WriteDomainListValue(const QString& dir, const QByteArray& value);

// A shown, active main window over an EngineSite and a fresh data directory, with the
// fake seams installed. Waits, when it ends, until every query thread has finished.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the window (after the test wrote config.ini if it wants one).
    MainWindow& openWindow();
    template <typename T = QWidget>
    T* child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    template <typename T = QWidget>
    T* child(const QString& name) const {
        return window->findChild<T*>(name);
    }
    QString slotText(Slot slot) const;
    void expectSlots(const SiteMetrics& expected) const;
    // Presses Command1 and waits until the query has completed.
    void runQuery();
    // Waits until the file thread has done every task posted before this call.
    static void drainFileThread();

    // The window's tests ask every service, the gone ones too: the PageRank lookup and
    // the SOSO and Alexa probes are the window's to run. (RetiredSlotsTest shows the
    // services that are gone as a user meets them.)
    EveryServiceAsked everyService;
    QTemporaryDir dir;
    FakeSeams seams;
    EngineSite site;
    std::unique_ptr<MainWindow> window;
    std::vector<std::shared_ptr<Gate>> gates;  // opened at the end of every test
};

}  // namespace orvex::test
