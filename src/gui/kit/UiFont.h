#pragma once
// The interface's font.

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvex {

// The Chinese interface is drawn in "宋体". On Linux that name, and the other face
// names of Chinese Windows programs (SimSun, 黑体, 微软雅黑, ...), have to be mapped to
// an installed CJK face or Chinese shows as boxes; the windows name that face itself
// (InterfaceFamily). They all map to one sans-serif face, so that buttons, labels and
// tables never show two faces side by side: Noto Sans CJK SC, else WenQuanYi Zen Hei.
// (A Song face is the nearer look of 宋体, but at 9 pt on a screen its thin strokes
// read worse, and fontconfig's own fallback for the widgets that name no face is a
// sans one.) The report keeps its fixed-width face, which its columns need.
void InstallFontSubstitutions();
// The face names mapped, and the faces they map to, in the order tried.
QStringList ChineseFaceNames();
QStringList InterfaceFaces();
// The face the windows' fonts name: the first of InterfaceFaces() installed, named
// directly, since every name that is not installed (宋体 here) first sends the font
// lookup through all of fontconfig's fonts, twice per script; "宋体" with its
// substitutions when none of them is. Needs the application object; fixed from the
// first call on.
QString InterfaceFamily();
// The interface face at a size (points), bold or not.
QFont UiFont(double pointSize = 9.0, bool bold = false);

}  // namespace orvex
