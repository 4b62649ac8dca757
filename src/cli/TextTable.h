#pragma once
// The readable tables of orvex-cli (probes, doctor): columns padded to their widest cell
// as a terminal shows it, a Chinese character taking two columns.

#include <QString>
#include <QStringList>
#include <vector>

namespace orvex::cli {

class TextTable {
public:
    explicit TextTable(QStringList header) { m_rows.push_back(std::move(header)); }
    void add(QStringList row) { m_rows.push_back(std::move(row)); }
    // Lines joined by "\n", two blanks between columns, none at the end of a line.
    QString text() const;

private:
    std::vector<QStringList> m_rows;
};

// The columns a terminal gives the text (East Asian wide characters count two).
int DisplayWidth(const QString& text);

// text with line breaks and other control characters as blanks, cut to at most
// maxWidth columns ("…" marks the cut).
QString CellText(const QString& text, int maxWidth);

}  // namespace orvex::cli
