#include "cli/TextTable.h"

#include <algorithm>

namespace orvex::cli {
namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int Width(char32_t c) { return IsWide(c) ? 2 : 1; }

}  // namespace

int DisplayWidth(const QString& text) {
    int width = 0;
    for (char32_t c : text.toUcs4()) width += Width(c);
    return width;
}

QString CellText(const QString& text, int maxWidth) {
    QList<uint> chars = text.toUcs4();
    for (uint& c : chars)
        if (c < 0x20 || c == 0x7F) c = u' ';
    const QString whole =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
    if (DisplayWidth(whole) <= maxWidth) return whole;
    QString out;
    int width = 0;
    for (uint c : chars) {
        const int w = Width(c);
        if (width + w > maxWidth - 1) break;  // one column for the mark of the cut
        const char32_t one = c;
        out += QString::fromUcs4(&one, 1);
        width += w;
    }
    return out + QChar(0x2026);
}

QString TextTable::text() const {
    std::vector<int> widths;
    for (const QStringList& row : m_rows) {
        if (widths.size() < std::size_t(row.size())) widths.resize(std::size_t(row.size()), 0);
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[std::size_t(k)] = std::max(widths[std::size_t(k)], DisplayWidth(row[k]));
    }
    QStringList lines;
    for (const QStringList& row : m_rows) {
        QString line;
        for (qsizetype k = 0; k < row.size(); ++k) {
            line += row[k];
            if (k + 1 < row.size())
                line += QString(widths[std::size_t(k)] - DisplayWidth(row[k]) + 2, u' ');
        }
        while (line.endsWith(u' ')) line.chop(1);
        lines.append(line);
    }
    return lines.join(u'\n');
}

}  // namespace orvex::cli
