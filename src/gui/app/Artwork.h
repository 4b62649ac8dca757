#pragma once
// The program's own pictures and its font, all made in code: the window icon, the
// seven engine badges of the engine table, the captions of the four ratings and the
// two batch arrows.

#include "gui/app/Picture.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <cstddef>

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

// The window icon: a magnifier over a small bar chart, at the usual icon sizes, each
// painted when it is first asked for.
QIcon AppIcon();

// Engine badges in the order of the engine table (Baidu, Google, Yahoo, Sogou, SOSO,
// Bing, Youdao).
Picture::Painter EngineBadgePainter(std::size_t engine);
// The captions of the ratings row: 0 ChinaRank, 1 Alexa, 2 Google PageRank, 3 Sogou rank.
Picture::Painter RatingCaptionPainter(int rating);
// A round arrow button; next = true points right.
Picture::Painter ArrowPainter(bool next);

// Colours shared by the window's painted parts.
namespace palette {
inline const QColor kWindow(0xEE, 0xF1, 0xF6);
inline const QColor kCard(0xFF, 0xFF, 0xFF);
inline const QColor kBorder(0xD3, 0xDA, 0xE4);
inline const QColor kGridLine(0xDD, 0xE3, 0xEB);
inline const QColor kHeader(0xF3, 0xF6, 0xFA);
inline const QColor kAccent(0x1F, 0x6F, 0xD1);
inline const QColor kText(0x22, 0x2B, 0x38);
inline const QColor kMuted(0x5B, 0x67, 0x78);
}  // namespace palette

}  // namespace orvex
