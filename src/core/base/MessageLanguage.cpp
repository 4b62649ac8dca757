#include "core/base/MessageLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace orvex {
namespace {

QPointer<QTranslator> g_installed;

// The language messages are read in: the first of the locale's interface languages
// (for the system's locale LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), not the language
// of its numbers and dates.
bool ChineseLocale(const QLocale& locale) {
    const QString first = locale.uiLanguages().value(0);
    return first.isEmpty() ? locale.language() == QLocale::Chinese
                           : QLocale(first).language() == QLocale::Chinese;
}

}  // namespace

bool MessagesInChinese() { return ChineseLocale(QLocale()); }

bool InstallMessageTranslations(QCoreApplication& app) {
    return InstallMessageTranslations(app, QLocale());
}

bool InstallMessageTranslations(QCoreApplication& app, const QLocale& locale) {
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    // The Chinese messages of orvex-cli, or the English ones of the window and the core.
    const QString name = ChineseLocale(locale) ? QStringLiteral(":/i18n/orvex_zh_CN.qm")
                                               : QStringLiteral(":/i18n/orvex_en.qm");
    auto* translator = new QTranslator(&app);
    if (!translator->load(name) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_installed = translator;
    return true;
}

QString Message(const char* source) { return QCoreApplication::translate(kMessageContext, source); }

}  // namespace orvex
