#pragma once
// Qt's own texts in Simplified Chinese: the standard buttons of message boxes and
// button boxes ("确定", "取消"), the context menus of text boxes, the file dialogs.
// The interface is Chinese whatever the desktop's language, so Qt's texts are too.

class QCoreApplication;
class QTranslator;

namespace orvex {

// Loads Qt's catalogue qtbase_zh_CN from Qt's translations directory into app; the
// translator is app's child. nullptr when the catalogue is not installed (package
// qt6-translations-l10n); Qt then keeps its English texts.
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace orvex
