// Where an export goes: the file name of a domain and a day, the free name beside an
// older export, and the documents folder with its fallback.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/history/ExportPlace.h"
#include "support/ScopedEnv.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QDate kDay(2026, 12, 23);

TEST(ExportPlace, TheFileNameHoldsTheDomainAndTheDay) {
    struct Case {
        const char* domain;
        const char* name;
    };
    const Case cases[] = {
        {"a.example", "orvex-a.example-2026-12-23.xlsx"},
        {"", "orvex-2026-12-23.xlsx"},  // an empty history list
        {"  a.example ", "orvex-a.example-2026-12-23.xlsx"},
        {"中文.example", "orvex-中文.example-2026-12-23.xlsx"},
        {"a/b\\c:d*e?f\"g<h>i|j", "orvex-a_b_c_d_e_f_g_h_i_j-2026-12-23.xlsx"},
        {"../../etc", "orvex-_.._etc-2026-12-23.xlsx"},  // no way out of the folder
        {"..hidden", "orvex-hidden-2026-12-23.xlsx"},
        {"tab\there\r\n", "orvex-tab_here-2026-12-23.xlsx"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportFileName(U(c.domain), kDay), U(c.name)) << c.domain;
    EXPECT_EQ(ExportFileName(QStringLiteral("a.example"), QDate(2011, 2, 5)),
              QStringLiteral("orvex-a.example-2011-02-05.xlsx"));
    // A domain of any length gives a name a file system takes.
    const QString name = ExportFileName(QString(300, u'x'), kDay);
    EXPECT_LT(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.startsWith(QStringLiteral("orvex-xxx")));
}

// A file name holds at most 255 bytes: a long domain is cut by bytes of UTF-8, never
// inside a character, with room left for the largest copy number.
TEST(ExportPlace, ALongDomainIsCutToAFileNameOf255BytesAtACharacter) {
    const QDate day(2026, 12, 24);
    struct Case {
        const char* what;
        QString domain;
        qsizetype keptCharacters;
    };
    const Case cases[] = {
        {"ASCII, cut at 100 characters", QString(300, u'a'), 100},
        {"Chinese, three bytes each", QString(300, QChar(0x4E2D)), 75},
        {"emoji, four bytes and two UTF-16 units each", QString::fromUtf8("😀").repeated(120), 56},
        {"emoji after one ASCII letter", QStringLiteral("a") + QString::fromUtf8("😀").repeated(120),
         57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = ExportFileName(c.domain, day);
        EXPECT_LE(QFile::encodeName(name).size() + QByteArray(" (1000)").size(), 255)
            << name.toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("orvex-")));
        EXPECT_TRUE(name.endsWith(QStringLiteral("-2026-12-24.xlsx")));
        const QString kept = name.mid(6, name.size() - 6 - 16);
        EXPECT_EQ(kept.toUcs4().size(), c.keptCharacters);
        EXPECT_TRUE(c.domain.startsWith(kept));
        EXPECT_EQ(QString::fromUtf8(QFile::encodeName(name)), name);  // no half character
        // The file can be made, with the largest copy number too.
        QTemporaryDir dir;
        QFile made(dir.filePath(name.left(name.size() - 5) + QStringLiteral(" (1000).xlsx")));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly)) << made.errorString().toStdString();
    }
}

TEST(ExportPlace, AnOlderExportIsNeverOverwritten) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("orvex-a.example-2026-12-23.xlsx");
    const QString first = ReserveExportPath(dir.path(), name);
    EXPECT_EQ(first, dir.path() + u'/' + name);
    EXPECT_TRUE(QFileInfo(first).isFile());  // taken at once
    QFile older(first);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older export");
    older.close();

    EXPECT_EQ(ReserveExportPath(dir.path(), name),
              dir.path() + QStringLiteral("/orvex-a.example-2026-12-23 (2).xlsx"));
    EXPECT_EQ(ReserveExportPath(dir.path(), name),
              dir.path() + QStringLiteral("/orvex-a.example-2026-12-23 (3).xlsx"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older export"));

    // A link in a name's place is never written through, wherever it points.
    const QString other = QStringLiteral("orvex-b.example-2026-12-23.xlsx");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), dir.path() + u'/' + other));
    EXPECT_EQ(ReserveExportPath(dir.path(), other),
              dir.path() + QStringLiteral("/orvex-b.example-2026-12-23 (2).xlsx"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/elsewhere")));
}

TEST(ExportPlace, AFolderThatCannotTakeTheFileSaysWhy) {
    QTemporaryDir dir;
    QString error;
    EXPECT_TRUE(
        ReserveExportPath(dir.path() + QStringLiteral("/missing"), QStringLiteral("x.xlsx"), &error)
            .isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("missing/x.xlsx"))) << error.toStdString();
}

class ExportDirectoryTest : public ::testing::Test {
protected:
    QTemporaryDir m_home;
    QTemporaryDir m_config;
    test::ScopedEnv m_homeEnv{"HOME", m_home.path()};
    test::ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_config.path()};
};

TEST_F(ExportDirectoryTest, TheDocumentsFolderIsMadeWhenMissing) {
    EXPECT_EQ(ExportDirectory(), m_home.path() + QStringLiteral("/Documents"));
    EXPECT_TRUE(QFileInfo(m_home.path() + QStringLiteral("/Documents")).isDir());
}

TEST_F(ExportDirectoryTest, AFolderThatCannotBeMadeGivesTheHomeFolder) {
    QFile file(m_home.path() + QStringLiteral("/Documents"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ExportDirectory(), m_home.path());
}

}  // namespace
}  // namespace orvex
