#include "gui/kit/UiFont.h"

#include <QFontDatabase>

namespace orvex {
namespace {

const QString kSongFace = QStringLiteral("宋体");

}  // namespace

QStringList ChineseFaceNames() {
    return {kSongFace,
            QStringLiteral("SimSun"),
            QStringLiteral("新宋体"),
            QStringLiteral("NSimSun"),
            QStringLiteral("黑体"),
            QStringLiteral("SimHei"),
            QStringLiteral("微软雅黑"),
            QStringLiteral("Microsoft YaHei")};
}

QStringList InterfaceFaces() {
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Droid Sans Fallback")};
}

void InstallFontSubstitutions() {
    for (const QString& name : ChineseFaceNames())
        QFont::insertSubstitutions(name, InterfaceFaces());
}

QString InterfaceFamily() {
    static const QString family = [] {
        for (const QString& face : InterfaceFaces())
            if (QFontDatabase::hasFamily(face)) return face;
        return kSongFace;
    }();
    return family;
}

QFont UiFont(double pointSize, bool bold) {
    QFont f(InterfaceFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

}  // namespace orvex
