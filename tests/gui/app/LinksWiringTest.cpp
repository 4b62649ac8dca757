// The links of the running main window: whatever was typed into the address box, each
// link label and both detail-panel buttons hand the opener exactly the address built
// for it, as one URL (no shell ever sees it).

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "AppTestKit.h"
#include "core/links/Links.h"

namespace orvex::test {
namespace {

class LinksWiringTest : public WindowFixture {};

TEST_F(LinksWiringTest, EveryLinkOpensTheAddressBuiltForTheTypedText) {
    openWindow();
    auto* combo = child<QComboBox>("Combo1");
    ASSERT_TRUE(combo);
    const QString typed = QString::fromUtf8("a b.example\";rm -rf ~;`id`$(id)&中文|x'");
    combo->setEditText(typed);
    const Endpoints& e = site.endpoints();

    for (std::size_t k = 0; k < kSlotCount; ++k) {
        seams.opened.clear();
        QWidget* label = child(SlotObjectName(Slot(k)));
        ASSERT_TRUE(label) << SlotObjectName(Slot(k)).toStdString();
        QTest::mouseClick(label, Qt::LeftButton);
        const QString url = SlotLinkUrl(Slot(k), e, typed);
        EXPECT_EQ(seams.opened, url.isEmpty() ? QStringList{} : QStringList{url})
            << SlotObjectName(Slot(k)).toStdString();
    }

    seams.opened.clear();
    QTest::mouseClick(child<QPushButton>("Command11"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("Command15"), Qt::LeftButton);
    EXPECT_EQ(seams.opened, (QStringList{QStringLiteral("http://") + typed, HomepageUrl(e)}));

    QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
    seams.opened.clear();
    QWidget* picture1 = child("Picture1");
    ASSERT_TRUE(picture1);
    QTest::mouseClick(picture1, Qt::LeftButton, {}, QPoint(picture1->width() / 2, 0));
    EXPECT_EQ(seams.opened, QStringList{WeightPanelLinkUrl(e, typed)});
    EXPECT_EQ(combo->currentText(), typed) << "a click changes nothing in the box";
}

}  // namespace
}  // namespace orvex::test
