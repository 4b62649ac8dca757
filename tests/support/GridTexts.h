#pragma once
// The cell texts of a table widget, row by row (an absent cell is empty): what a window
// test compares with the table it expects.

#include <QStringList>
#include <QTableWidget>

#include "core/history/Export.h"

namespace orvex::test {

inline TextGrid GridTexts(const QTableWidget* grid) {
    TextGrid texts;
    texts.reserve(size_t(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            row.append(item ? item->text() : QString());
        }
        texts.push_back(row);
    }
    return texts;
}

}  // namespace orvex::test
