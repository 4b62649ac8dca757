#pragma once
// The language of the programs' messages: the message boxes, the window's status line
// and everything orvex-cli prints for people (not its JSON documents, whose texts are
// data). Chinese under a zh_* locale, English under any other; the window's captions and
// labels stay Chinese whatever the locale.
//
// Messages are written in one language in the source (the window's and the core's in
// Chinese, what both programs print on the terminal in English) and go through Qt's
// translation system (QCoreApplication::translate with the context kMessageContext); the
// translations of the other language are compiled from i18n/*.ts into the program.
// scripts/update-translations collects the Message() literals into the .ts files, and
// its --check (a test of the suite) fails on a message without a translation.

#include <QString>

class QCoreApplication;
class QLocale;

namespace orvex {

// The context every message is translated in.
inline constexpr const char* kMessageContext = "orvex";

// Installs the translation of the messages for locale (by default the default locale)
// into app, replacing one installed before. False when none could be loaded.
bool InstallMessageTranslations(QCoreApplication& app);
bool InstallMessageTranslations(QCoreApplication& app, const QLocale& locale);

// Loads the translation of the messages for the default locale before the application
// object exists (orvex-cli reads its words, and may refuse them, before it knows which
// application it needs). InstallMessageTranslations later replaces it.
bool LoadMessageTranslations();

// A message in the language of the locale: QCoreApplication::translate in the message
// context, or the translation LoadMessageTranslations loaded while none is installed.
QString Message(const char* source);

}  // namespace orvex
