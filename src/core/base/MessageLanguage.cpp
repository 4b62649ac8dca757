#include "core/base/MessageLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <atomic>
#include <memory>

namespace orvex {
namespace {

QPointer<QTranslator> g_installed;
// The translation loaded before the application object exists, used until one is
// installed into it; main() loads and drops it before any other thread runs, and
// messages made on other threads read it.
std::atomic<QTranslator*> g_early{nullptr};

// The language messages are read in: the first of the locale's interface languages
// (for the system's locale LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), not the language
// of its numbers and dates.
bool ChineseLocale(const QLocale& locale) {
    const QString first = locale.uiLanguages().value(0);
    return first.isEmpty() ? locale.language() == QLocale::Chinese
                           : QLocale(first).language() == QLocale::Chinese;
}

// The Chinese messages of orvex-cli, or the English ones of the window and the core.
QString TranslationFile(const QLocale& locale) {
    return ChineseLocale(locale) ? QStringLiteral(":/i18n/orvex_zh_CN.qm")
                                 : QStringLiteral(":/i18n/orvex_en.qm");
}

}  // namespace

bool InstallMessageTranslations(QCoreApplication& app) {
    return InstallMessageTranslations(app, QLocale());
}

bool InstallMessageTranslations(QCoreApplication& app, const QLocale& locale) {
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    delete g_early.exchange(nullptr);
    auto* translator = new QTranslator(&app);
    if (!translator->load(TranslationFile(locale)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_installed = translator;
    return true;
}

bool LoadMessageTranslations() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(TranslationFile(QLocale()))) return false;
    delete g_early.exchange(translator.release());
    return true;
}

QString Message(const char* source) {
    const QTranslator* early = g_early.load();
    if (!early) return QCoreApplication::translate(kMessageContext, source);
    const QString translated = early->translate(kMessageContext, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

}  // namespace orvex
