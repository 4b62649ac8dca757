#pragma once
// The language of the programs' messages: the message boxes, the window's status line
// and everything orvex-cli prints for people (not its JSON documents, whose texts are
// data). Chinese under a zh_* locale, English under any other; the window's captions and
// labels stay Chinese whatever the locale.
//
// Messages are written in one language in the source (the window's and the core's in
// Chinese, orvex-cli's in English) and go through Qt's translation system
// (QCoreApplication::translate with the context kMessageContext); the translations of
// the other language are compiled from i18n/*.ts into the program.

#include <QString>

class QCoreApplication;
class QLocale;

namespace orvex {

// The context every message is translated in.
inline constexpr const char* kMessageContext = "orvex";

// True when messages are in Chinese: the default locale (the system's, unless a test
// set another with QLocale::setDefault) is Chinese.
bool MessagesInChinese();

// Installs the translation of the messages for locale (by default the default locale)
// into app, replacing one installed before. False when none could be loaded.
bool InstallMessageTranslations(QCoreApplication& app);
bool InstallMessageTranslations(QCoreApplication& app, const QLocale& locale);

// A message in the language of the locale: QCoreApplication::translate in the message
// context.
QString Message(const char* source);

}  // namespace orvex
