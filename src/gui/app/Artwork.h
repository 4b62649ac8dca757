#pragma once
// The program's own pictures, all made in code: the window icon, the engines' badges, the captions
// of the four ratings and the two batch arrows. (The interface's font is gui/kit/UiFont.)

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <cstddef>

#include "gui/app/Picture.h"
#include "gui/kit/UiFont.h"

namespace orvex {

// The window icon: a magnifier over a small bar chart, at the usual icon sizes, each
// painted when it is first asked for.
QIcon AppIcon();

// Engine badges in the order of the engine table (EngineTable.h).
Picture::Painter EngineBadgePainter(std::size_t engine);
// The captions of the ratings row, in the order of the engine table's ratings.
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
